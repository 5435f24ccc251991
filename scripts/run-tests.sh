#!/usr/bin/env bash
# Builds everything and runs every test: the native suite on the stand-in platform (plain
# and under the sanitizers), the cross-built tests under Wine, the checks of the two
# executables and of a manifest edit, the end-to-end runs, the README's run command in a
# fresh clone, and a short soak on a real Direct3D 11 under Wine; the cross-built tests,
# the executables' checks and the end-to-end runs once more with everything built by
# Clang instead of GCC; and the walkthrough's code excerpts against the sources.
#   bash scripts/run-tests.sh            (JOBS=N: N compile and test jobs; default: all cores)
# Each step's whole output goes to build/logs/<number>-<function>.log; the terminal shows a
# line per step, a line every 30 s while a step runs, a failed step's log tail, a summary.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$PWD
LOGS=$ROOT/build/logs
jobs=${JOBS:-$(nproc)}

# ---- the steps: a function each, and one line in STEPS ("name|function") ----

walkthrough_excerpts() {
  python3 docs/check_excerpts_test.py
  python3 docs/check_excerpts.py docs/walkthrough.md
}
native_suite() {
  cmake --preset native
  cmake --build --preset native -j "$jobs"
  ctest --preset native -j "$jobs"
}
sanitized_suite() {
  cmake --preset sanitize
  cmake --build --preset sanitize -j "$jobs"
  ctest --preset sanitize -j "$jobs"
}
cross_built_suite() {
  cmake --preset win32-tests
  cmake --build --preset win32-tests -j "$jobs"
  ctest --preset win32-tests -j "$jobs"
}
windows_programs() {
  cmake --preset win32
  cmake --build --preset win32 -j "$jobs"
}
cross_built_suite_clang() {
  cmake --preset win32-tests-clang
  cmake --build --preset win32-tests-clang -j "$jobs"
  ctest --preset win32-tests-clang -j "$jobs"
}
windows_programs_clang() {
  cmake --preset win32-clang
  cmake --build --preset win32-clang -j "$jobs"
}
executable_checks() { bash e2e/check_executables.sh; }
executable_checks_clang() { bash e2e/check_executables.sh build/win32-clang; }
end_to_end_clang() { bash e2e/run_e2e.sh build/win32-clang; }
end_to_end_helpers() { python3 -m unittest discover -s e2e -p 'test_*.py'; }
end_to_end() { bash e2e/run_e2e.sh; }
run_command() { bash e2e/run_command_test.sh; }
manifest_rebuild() { bash e2e/manifest_rebuild_test.sh; }
soak() { bash e2e/soak.sh; }

STEPS=(
  "the walkthrough's code excerpts against the sources|walkthrough_excerpts"
  "native build and tests|native_suite"
  "native tests under AddressSanitizer and UndefinedBehaviorSanitizer|sanitized_suite"
  "the test suite cross-built for i686, under Wine|cross_built_suite"
  "the Windows programs|windows_programs"
  "the two executables|executable_checks"
  "a manifest edit rebuilds the executables|manifest_rebuild"
  "the end-to-end helpers' own tests|end_to_end_helpers"
  "end to end under Wine|end_to_end"
  "the README's run command, fresh clone and HOME|run_command"
  "the test suite built with Clang for i686, under Wine|cross_built_suite_clang"
  "the Windows programs built with Clang|windows_programs_clang"
  "the two executables built with Clang|executable_checks_clang"
  "end to end under Wine, the executables built with Clang|end_to_end_clang"
  "soak under Wine|soak"
)

# ---- running them ----

HEARTBEAT=30   # seconds between the progress lines of a running step
TAIL_LINES=40  # lines of a failed step's log shown here

now() { date +%s; }

# run_step NUMBER NAME FUNCTION: runs the step, its output to its log, with a progress line
# (the log's last line) every HEARTBEAT seconds; returns the step's status. The step runs
# under set -e, so its first failing command ends it.
run_step() {
  local number=$1 name=$2 function=$3 log pid started last=0 elapsed status
  log=$LOGS/$(printf '%02d' "$number")-$function.log
  STEP_LOG=$log
  echo "==== $number/${#STEPS[@]} $name   (log: ${log#"$ROOT"/})"
  started=$(now)
  ( set -e; "$function" ) >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    elapsed=$(($(now) - started))
    if [ $((elapsed - last)) -ge "$HEARTBEAT" ] && kill -0 "$pid" 2>/dev/null; then
      last=$elapsed
      echo "     ... ${elapsed} s: $(tail -n 1 "$log" | cut -c1-100)"
    fi
  done
  wait "$pid"
  status=$?
  STEP_SECONDS=$(($(now) - started))
  return "$status"
}

main() {
  local total_started i name function results=() failed="" not_run=() status
  total_started=$(now)
  mkdir -p "$LOGS" || { echo "run-tests.sh: cannot make $LOGS" >&2; exit 1; }
  if [ "$(id -u)" = 0 ]; then
    bash scripts/install-deps.sh || { echo "run-tests.sh: installing the packages failed" >&2; exit 1; }
  fi
  for i in "${!STEPS[@]}"; do
    IFS='|' read -r name function <<<"${STEPS[i]}"
    if [ -n "$failed" ]; then
      results+=("NOT RUN        $name")
      not_run+=("$name")
      continue
    fi
    run_step $((i + 1)) "$name" "$function"
    status=$?
    if [ "$status" -eq 0 ]; then
      results+=("$(printf 'PASS   %5d s  %s' "$STEP_SECONDS" "$name")")
      echo "     PASS in $STEP_SECONDS s"
    else
      results+=("$(printf 'FAIL   %5d s  %s' "$STEP_SECONDS" "$name")")
      failed=$name
      echo "     FAIL (exit code $status) in $STEP_SECONDS s; the last $TAIL_LINES lines of ${STEP_LOG#"$ROOT"/}:"
      tail -n "$TAIL_LINES" "$STEP_LOG" | sed 's/^/     | /'
    fi
  done

  echo
  echo "==== summary ($(($(now) - total_started)) s in all; logs in ${LOGS#"$ROOT"/}/)"
  printf '  %s\n' "${results[@]}"
  if [ -n "$failed" ]; then
    echo "FAILED: $failed"
    [ ${#not_run[@]} -eq 0 ] || echo "NOT RUN: $(printf '%s; ' "${not_run[@]}" | sed 's/; $//')"
    exit 1
  fi
  echo "all ${#STEPS[@]} steps passed"
}

main
