#!/usr/bin/env bash
# Runs the three analysers over the whole tree and fails on any finding:
# - clang-tidy, with the checks of .clang-tidy, on every file the native build compiles
#   (build/native/compile_commands.json; the preset is configured and its generated shader
#   code made first, so that the list follows the tree), several files at once;
# - shellcheck on every shell script, at its default severity, following `source`s;
# - pyflakes on every Python file.
# Each tool's findings are printed with file and line (clang-tidy's whole diagnostics
# first, then one line per finding), and a summary counts them.
#   scripts/static-analysis.sh          (JOBS=N: N clang-tidy processes; default: all cores)
# One file alone, with the same checks: clang-tidy -p build/native FILE.cpp (not a test program's
# file: its command includes GCC's precompiled GoogleTest header, which only this script leaves out)
set -uo pipefail
script=$(readlink -f "${BASH_SOURCE[0]}")
cd "$(dirname "$script")/.." || exit 1
ROOT=$PWD
# shellcheck source=scripts/usage.sh
source scripts/usage.sh
refuse_unknown_options static-analysis.sh "$@"
if [ $# -gt 0 ]; then
  echo "static-analysis.sh: it takes no arguments (--help shows the usage): $*" >&2
  exit 2
fi
# shellcheck source=e2e/build_preset.sh
source e2e/build_preset.sh
jobs=${JOBS:-$(nproc)}

for tool in clang-tidy shellcheck pyflakes3; do
  command -v "$tool" >/dev/null || {
    echo "static-analysis.sh: $tool is not installed (bash scripts/install-deps.sh, as root)" >&2
    exit 1
  }
done
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "static-analysis.sh: $ROOT is not a git checkout: the files to check are the tracked ones" >&2
  exit 1
fi

# The tracked files of one language: by their extension, or by a #! line naming the
# interpreter (an executable script without an extension, such as .ci/run).
# tracked_files EXTENSION INTERPRETER_PATTERN
tracked_files() {
  local extension=$1 interpreter=$2 path first
  git ls-files -z | while IFS= read -r -d '' path; do
    [ -f "$path" ] || continue
    if [[ "$path" == *."$extension" ]]; then
      echo "$path"
    elif [[ "$(basename "$path")" != *.* ]]; then
      IFS= read -r first <"$path" || true
      [[ "$first" =~ ^#!.*[/\ ]($interpreter)$ ]] && echo "$path"
    fi
  done
}

# findings SEVERITIES: the lines "file:line:column: severity: text" of those severities,
# once each (clang-tidy reports a header's findings from every file that includes it).
findings() { grep -E "^[^ :]+:[0-9]+:[0-9]+: ($1):" | sort -u; }
# tally FINDINGS TOTAL WHAT: how many findings, in how many of the files.
tally() {
  local found=$1 total=$2 what=$3
  if [ -z "$found" ]; then
    echo "no findings in $total $what"
  else
    local count
    count=$(grep -c . <<<"$found")
    echo "$count finding$([ "$count" -eq 1 ] || echo s) in $(cut -d: -f1 <<<"$found" | sort -u | grep -c .) of $total $what"
  fi
}

work=$(mktemp -d /tmp/static-analysis.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
failed=()
summary=()

# ---- clang-tidy ----
echo "== clang-tidy (checks: .clang-tidy) on the files of build/native/compile_commands.json, $jobs at once"
# Built every time, not only when missing: a build folder older than the tree's CMake files
# would leave a new file out of compile_commands.json, unchecked. Up to date, it takes a second.
build_preset native shader_code
# The sources of our tree, each once: a file built into two targets is analysed with its
# first compile command (the others differ in a program's name, or not at all); the
# generated shader code is the build's, not ours. They go into a compile database of
# their own, in the work folder, without the test programs' precompiled GoogleTest header:
# clang cannot read GCC's, and each file is analysed as written, with its own includes.
mkdir "$work/database"
python3 -c '
import json, os, re, sys
root, database = os.path.realpath(sys.argv[1]), sys.argv[2]
seen, kept = set(), []
for entry in json.load(open(os.path.join(root, "build/native/compile_commands.json"))):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if relative.startswith(("build" + os.sep, "..")) or relative in seen:
        continue
    seen.add(relative)
    entry["command"] = re.sub(r" -Winvalid-pch -include \S+/cmake_pch\.hxx(?= )", "", entry["command"])
    kept.append(entry)
    print(relative)
json.dump(kept, open(os.path.join(database, "compile_commands.json"), "w"), indent=1)
' "$ROOT" "$work/database" >"$work/cpp-files" ||
  { echo "static-analysis.sh: cannot read build/native/compile_commands.json" >&2; exit 1; }
cpp_total=$(grep -c . "$work/cpp-files")
# Each file's output into a file of its own (parallel outputs would interleave), then all in order.
mkdir "$work/clang-tidy"
# shellcheck disable=SC2016  # the worker's own script: $1, $2 and $3 are its arguments
xargs -P "$jobs" -I '{}' bash -c '
  out=$2/$(tr / _ <<<"$1")
  clang-tidy -p "$3" --quiet "$1" >"$out" 2>"$out.stderr" || echo "$1: exit code $?" >>"$out.status"
  echo "  checked $1"
' _ '{}' "$work/clang-tidy" "$work/database" <"$work/cpp-files"
cpp_status=0
while IFS= read -r path; do
  out=$work/clang-tidy/$(tr / _ <<<"$path")
  cat "$out"
  # A clang-tidy that failed with no finding (it crashed, or could not read its command)
  # says why only on stderr.
  if [ -f "$out.status" ] && [ -z "$(findings 'warning|error' <"$out")" ]; then
    cat "$out.stderr" "$out.status"
    cpp_status=1
  fi
done <"$work/cpp-files" >"$work/clang-tidy.out"
cat "$work/clang-tidy.out"
cpp_found=$(findings 'warning|error' <"$work/clang-tidy.out" | sed "s|^$ROOT/||")
[ -z "$cpp_found" ] || printf 'clang-tidy findings, once each:\n%s\n' "$cpp_found"
summary+=("clang-tidy: $(tally "$cpp_found" "$cpp_total" "C++ files")")
if [ -n "$cpp_found" ] || [ "$cpp_status" -ne 0 ]; then
  failed+=(clang-tidy)
fi

# ---- shellcheck ----
tracked_files sh 'bash|sh' >"$work/shell-files"
shell_total=$(grep -c . "$work/shell-files")
echo "== shellcheck -x on $shell_total shell scripts"
# From the top of the tree, where the scripts' source= directives start.
shell_found=$(xargs -d '\n' shellcheck -x -f gcc <"$work/shell-files" 2>&1 | findings 'error|warning|note')
[ -z "$shell_found" ] || echo "$shell_found"
summary+=("shellcheck: $(tally "$shell_found" "$shell_total" "shell scripts")")
[ -z "$shell_found" ] || failed+=(shellcheck)

# ---- pyflakes ----
tracked_files py 'python3|python' >"$work/python-files"
python_total=$(grep -c . "$work/python-files")
echo "== pyflakes on $python_total Python files"
python_found=$(xargs -d '\n' pyflakes3 <"$work/python-files" 2>&1 | sort -u)
[ -z "$python_found" ] || echo "$python_found"
summary+=("pyflakes: $(tally "$python_found" "$python_total" "Python files")")
[ -z "$python_found" ] || failed+=(pyflakes)

echo
echo "==== static analysis"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  [ "$cpp_status" -eq 0 ] || echo "  (clang-tidy could not check every file: its message is above)"
  exit 1
fi
echo "all three clean"
