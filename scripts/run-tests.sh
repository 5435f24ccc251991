#!/usr/bin/env bash
# Builds everything and runs every test: the static analysers over the whole tree, the
# native suite on the stand-in platform (plain and under the sanitizers), the cross-built
# tests under Wine, the checks of the two executables and of a manifest edit, the
# end-to-end runs, the README's run command in a fresh clone, a short soak on a real
# Direct3D 11 under Wine, and the release zip (two clones give the same bytes; its
# executables checked and drawing); the cross-built tests, the executables' checks and
# the end-to-end runs once more with everything built by Clang instead of GCC; the
# walkthrough: its code excerpts against the sources, its printed runs, its pictures
# against what they show, its glossary; and last the platform contract on Wine's own
# user32 and dxgi (the same scenarios the native suite runs on the stand-in).
#   bash scripts/run-tests.sh            (JOBS=N: N compile and test jobs; default: all cores)
#   bash scripts/run-tests.sh --list     (the steps, by number and name, with what each needs)
#   bash scripts/run-tests.sh STEP...    (those steps alone, by number or name, each after the
#                                         steps it needs)
# Each step's whole output goes to build/logs/<number>-<function>.log; the terminal shows a
# line per step, a line every 30 s while a step runs, a failed step's log tail, a summary.
# A failed step does not stop the others: only the steps that need it are left out.
# The run command's step runs beside the steps after it: its time is mostly waiting (for
# Wine's windows and processes to come and go), 30 % of two cores measured, so that the
# build steps' compiling fills it.
set -uo pipefail
script=$(readlink -f "${BASH_SOURCE[0]}")
cd "$(dirname "$script")/.."
ROOT=$PWD
LOGS=$ROOT/build/logs
jobs=${JOBS:-$(nproc)}
# shellcheck source=scripts/stale-build-dirs.sh
source scripts/stale-build-dirs.sh

# ---- the steps: a function each, and one line in STEPS ----
# "name|function|the functions of the steps it needs|beside": a step runs only when every
# step it needs, listed before it, has passed. "beside": the step starts, and the next ones
# with it; one at a time, and a step that needs it waits for its end.

format_check() {
  # The C++ sources as .clang-format writes them. The HLSL is left out: clang-format knows
  # no HLSL and reads it as C++, so it would judge the shaders by another language's rules
  # (semantics, register bindings and attributes are not C++), and the two short files keep
  # their braces as written.
  git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror
  echo "$(git ls-files '*.cpp' '*.h' '*.c' | wc -l) files as .clang-format writes them"
}
static_analysis() { JOBS=$jobs bash scripts/static-analysis.sh; }
command_lines() {
  python3 scripts/test_command_lines.py
  python3 scripts/test_prefix_scripts.py
}
walkthrough_excerpts() {
  python3 docs/check_excerpts_test.py
  python3 docs/check_stage_pictures_test.py
  tests/reference_renderer/stage_pictures_test.py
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
release() {
  python3 scripts/test_release_zip.py
  bash e2e/release_test.sh
}
platform_contract() { bash e2e/run_contract.sh; }

STEPS=(
  "the C++ sources as .clang-format writes them|format_check|"
  "the README's run command, fresh clone and HOME|run_command||beside"
  "static analysis: clang-tidy, shellcheck and pyflakes find nothing|static_analysis|"
  "every command's --help, and its refusal of what it does not know; the prefix scripts refuse a folder not theirs|command_lines|"
  "native build and tests|native_suite|"
  "native tests under AddressSanitizer and UndefinedBehaviorSanitizer|sanitized_suite|"
  "the test suite cross-built for i686, under Wine|cross_built_suite|"
  "the Windows programs|windows_programs|"
  "the two executables|executable_checks|windows_programs"
  "a manifest edit rebuilds the executables|manifest_rebuild|"
  "the end-to-end helpers' own tests|end_to_end_helpers|"
  "end to end under Wine: its Direct3D 11 on OpenGL and on Vulkan, and DXVK|end_to_end|windows_programs native_suite"
  "the test suite built with Clang for i686, under Wine|cross_built_suite_clang|"
  "the Windows programs built with Clang|windows_programs_clang|"
  "the two executables built with Clang|executable_checks_clang|windows_programs_clang"
  "end to end, the executables built with Clang: the same three Direct3D 11s|end_to_end_clang|windows_programs_clang native_suite"
  "soak under Wine|soak|windows_programs"
  "the release zip: its files, the same bytes from two clones, the executables' checks, drawing under Wine|release|native_suite"
  "the walkthrough: its excerpts, printed runs, pictures and glossary|walkthrough_excerpts|native_suite"
  "the platform contract on Wine's user32, gdi32, dxgi and d3d11 (its native half is in the native suite)|platform_contract|windows_programs"
)

# ---- running them ----

HEARTBEAT=30   # seconds between the progress lines of a running step
TAIL_LINES=40  # lines of a failed step's log shown here

now() { date +%s; }

# shorten LINE: at most PROGRESS_WIDTH characters, cut after a whole word, with an ellipsis.
PROGRESS_WIDTH=100
shorten() {
  local line=${1//$'\r'/} cut
  if [ ${#line} -le "$PROGRESS_WIDTH" ]; then
    echo "$line"
    return
  fi
  cut=${line:0:PROGRESS_WIDTH-1}
  [ "${line:PROGRESS_WIDTH-1:1}" = " " ] || [[ "$cut" != *" "* ]] || cut=${cut% *}
  echo "${cut%"${cut##*[! ]}"}…"
}

# start_step NUMBER NAME FUNCTION: starts the step in the background, its output to its
# log; the step runs under set -e, so its first failing command ends it. Sets STEP_PID.
start_step() {
  local number=$1 name=$2 function=$3 log
  log=$LOGS/$(printf '%02d' "$number")-$function.log
  echo "==== $number/${#STEPS[@]} $name   (${4:+beside the steps after it; }log: ${log#"$ROOT"/})"
  ( set -e; "$function" ) >"$log" 2>&1 &
  STEP_PID=$!
  [ -n "${4:-}" ] || INTERLEAVED=
  STEP_LOG[number]=$log
  STEP_STARTED[number]=$(now)
}

# record_step NUMBER FUNCTION NAME STATUS [LABEL]: the step's outcome, said (after LABEL)
# and kept for the summary. A step's outcome names its number when the beside step has said
# something since its first line.
declare -A OUTCOME    # by function: PASS, FAIL or NOT RUN
declare -a RESULTS STEP_LOG STEP_STARTED
FAILED=()
record_step() {
  local number=$1 function=$2 name=$3 status=$4 label=${5:-} seconds
  seconds=$(($(now) - STEP_STARTED[number]))
  [ -n "$label" ] || [ -z "$INTERLEAVED" ] || label="$number/${#STEPS[@]}: "
  if [ "$status" -eq 0 ]; then
    OUTCOME[$function]=PASS
    RESULTS[number]=$(printf 'PASS   %5d s  %s' "$seconds" "$name")
    echo "     ${label}PASS in $seconds s"
  else
    OUTCOME[$function]=FAIL
    RESULTS[number]=$(printf 'FAIL   %5d s  %s' "$seconds" "$name")
    FAILED+=("$name")
    echo "     ${label}FAIL (exit code $status) in $seconds s; the last $TAIL_LINES lines of ${STEP_LOG[number]#"$ROOT"/}:"
    tail -n "$TAIL_LINES" "${STEP_LOG[number]}" | sed 's/^/     | /'
  fi
}

# The step running beside the others, if any: its number, function, name and PID; and
# whether it has said something since the step in the foreground began.
INTERLEAVED=
BESIDE_NUMBER=
BESIDE_FUNCTION=
BESIDE_NAME=
BESIDE_PID=

# progress NUMBER ELAPSED [LABEL]: the step's progress line, its log's last line.
progress() { echo "     ${3:-}... $2 s: $(shorten "$(tail -n 1 "${STEP_LOG[$1]}")")"; }

# beside_check: says the beside step's progress every HEARTBEAT seconds, and its outcome
# once it has ended.
BESIDE_LAST=0
beside_check() {
  local elapsed status
  [ -n "$BESIDE_PID" ] || return 0
  elapsed=$(($(now) - STEP_STARTED[BESIDE_NUMBER]))
  if kill -0 "$BESIDE_PID" 2>/dev/null; then
    if [ $((elapsed - BESIDE_LAST)) -ge "$HEARTBEAT" ]; then
      BESIDE_LAST=$elapsed
      INTERLEAVED=yes
      progress "$BESIDE_NUMBER" "$elapsed" "$BESIDE_NUMBER/${#STEPS[@]} "
    fi
    return 0
  fi
  wait "$BESIDE_PID"
  status=$?
  INTERLEAVED=yes
  record_step "$BESIDE_NUMBER" "$BESIDE_FUNCTION" "$BESIDE_NAME" "$status" "$BESIDE_NUMBER/${#STEPS[@]} $BESIDE_NAME: "
  BESIDE_PID=
  BESIDE_FUNCTION=
}

# finish_beside: waits for the beside step's end, and says it.
finish_beside() {
  while [ -n "$BESIDE_PID" ]; do
    beside_check
    [ -z "$BESIDE_PID" ] || sleep 1
  done
}

# run_step NUMBER NAME FUNCTION: runs the step, with a progress line every HEARTBEAT
# seconds (and the beside step's); returns the step's status.
run_step() {
  local number=$1 last=0 elapsed
  start_step "$@"
  while kill -0 "$STEP_PID" 2>/dev/null; do
    sleep 1
    beside_check
    elapsed=$(($(now) - STEP_STARTED[number]))
    if [ $((elapsed - last)) -ge "$HEARTBEAT" ] && kill -0 "$STEP_PID" 2>/dev/null; then
      last=$elapsed
      progress "$number" "$elapsed"
    fi
  done
  wait "$STEP_PID"
}

# unmet NEEDS...: prints the first needed step that has not passed, with its outcome.
unmet() {
  local need entry name function
  for need in "$@"; do
    [ "${OUTCOME[$need]:-}" = PASS ] && continue
    for entry in "${STEPS[@]}"; do
      IFS='|' read -r name function _ <<<"$entry"
      [ "$function" = "$need" ] && break
    done
    case "${OUTCOME[$need]:-}" in
      FAIL) echo "needs \"$name\", which failed" ;;
      "NOT RUN") echo "needs \"$name\", which did not run" ;;
      *) echo "needs $need, which is not a step listed before it" ;;
    esac
    return 0
  done
  return 1
}

usage() {
  sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//p}' "$script"
}

list_steps() {
  local i name function needs beside
  for i in "${!STEPS[@]}"; do
    IFS='|' read -r name function needs beside <<<"${STEPS[i]}"
    printf '%2d  %-24s %s%s%s\n' $((i + 1)) "$function" "$name" "${needs:+ (needs: $needs)}" \
      "${beside:+ (beside the steps after it)}"
  done
}

# step_index NUMBER|NAME: the step's index in STEPS, or nothing.
step_index() {
  local i name function
  for i in "${!STEPS[@]}"; do
    IFS='|' read -r name function _ <<<"${STEPS[i]}"
    if [ "$1" = "$function" ] || [ "$1" = $((i + 1)) ]; then
      echo "$i"
      return
    fi
  done
}

# select_step INDEX: marks the step to run, and before it every step it needs.
declare -A SELECTED=()
select_step() {
  local name function needs need
  IFS='|' read -r name function needs _ <<<"${STEPS[$1]}"
  [ -z "${SELECTED[$function]:-}" ] || return 0
  SELECTED[$function]=yes
  for need in $needs; do
    select_step "$(step_index "$need")"
  done
}

# The command line: nothing (every step), --list, --help, or steps by number or name.
# Anything else is refused before anything is done.
parse_arguments() {
  local argument index
  for argument in "$@"; do
    case "$argument" in
      -h | --help) usage; exit 0 ;;
      --list) list_steps; exit 0 ;;
      -*)
        echo "run-tests.sh: unknown option '$argument' (--help shows the usage)" >&2
        exit 2
        ;;
    esac
    index=$(step_index "$argument")
    if [ -z "$index" ]; then
      echo "run-tests.sh: no step '$argument': --list shows them by number and name" >&2
      exit 2
    fi
    select_step "$index"
  done
}

main() {
  local total_started i name function needs_list beside needs=() not_run=() status reason need
  local count=0
  parse_arguments "$@"
  total_started=$(now)
  if [ "$(id -u)" = 0 ]; then
    bash scripts/install-deps.sh || { echo "run-tests.sh: installing the packages failed" >&2; exit 1; }
  else
    bash scripts/install-deps.sh --check || exit 1
  fi
  mkdir -p "$LOGS" || { echo "run-tests.sh: cannot make $LOGS" >&2; exit 1; }
  start_stale_build_dirs_afresh "$ROOT" || exit 1
  for i in "${!STEPS[@]}"; do
    IFS='|' read -r name function needs_list beside <<<"${STEPS[i]}"
    [ ${#SELECTED[@]} -eq 0 ] || [ -n "${SELECTED[$function]:-}" ] || continue
    count=$((count + 1))
    read -r -a needs <<<"$needs_list"
    for need in "${needs[@]}"; do
      [ "$need" != "$BESIDE_FUNCTION" ] || finish_beside
    done
    if reason=$(unmet "${needs[@]}"); then
      OUTCOME[$function]="NOT RUN"
      echo "==== $((i + 1))/${#STEPS[@]} $name: NOT RUN, it $reason"
      RESULTS[i + 1]="NOT RUN        $name ($reason)"
      not_run+=("$name")
      continue
    fi
    if [ "$beside" = beside ]; then
      finish_beside
      start_step $((i + 1)) "$name" "$function" beside
      BESIDE_NUMBER=$((i + 1)) BESIDE_FUNCTION=$function BESIDE_NAME=$name BESIDE_PID=$STEP_PID BESIDE_LAST=0
      continue
    fi
    run_step $((i + 1)) "$name" "$function"
    status=$?
    record_step $((i + 1)) "$function" "$name" "$status"
  done
  finish_beside

  echo
  echo "==== summary ($(($(now) - total_started)) s in all; logs in ${LOGS#"$ROOT"/}/)"
  printf '  %s\n' "${RESULTS[@]}"
  if [ ${#FAILED[@]} -gt 0 ] || [ ${#not_run[@]} -gt 0 ]; then
    echo "FAILED: ${#FAILED[@]} of $count steps: $(printf '%s; ' "${FAILED[@]}" | sed 's/; $//')"
    [ ${#not_run[@]} -eq 0 ] || echo "NOT RUN: ${#not_run[@]}: $(printf '%s; ' "${not_run[@]}" | sed 's/; $//')"
    echo "steps: $((count - ${#FAILED[@]} - ${#not_run[@]})) passed, ${#FAILED[@]} failed, ${#not_run[@]} skipped"
    exit 1
  fi
  echo "all $count steps passed"
  echo "steps: $count passed, 0 failed"
}

main "$@"
