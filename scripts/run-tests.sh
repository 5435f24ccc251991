#!/usr/bin/env bash
# Builds everything and runs every test: the native suite on the stand-in platform (plain
# and under the sanitizers), the cross-built tests under Wine, the checks of the two
# executables, and the end-to-end runs and a short soak on a real Direct3D 11 under Wine;
# then the cross-built tests, the executables' checks and the end-to-end runs once more
# with everything built by Clang instead of GCC.
#   bash scripts/run-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-deps.sh
fi
jobs=$(nproc)

step() { printf '\n==== %s ====\n' "$*"; }

step "the walkthrough's code excerpts against the sources"
python3 docs/check_excerpts_test.py
python3 docs/check_excerpts.py docs/walkthrough.md

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

step "the test suite cross-built for i686, under Wine"
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests -j "$jobs"
ctest --preset win32-tests -j "$jobs"

step "the Windows programs"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

step "the two executables"
bash e2e/check_executables.sh

step "end to end under Wine"
bash e2e/run_e2e.sh

step "the test suite built with Clang for i686, under Wine"
cmake --preset win32-tests-clang >/dev/null
cmake --build --preset win32-tests-clang -j "$jobs"
ctest --preset win32-tests-clang -j "$jobs"

step "the Windows programs built with Clang"
cmake --preset win32-clang >/dev/null
cmake --build --preset win32-clang -j "$jobs"

step "the two executables built with Clang"
bash e2e/check_executables.sh build/win32-clang

step "end to end under Wine, the executables built with Clang"
bash e2e/run_e2e.sh build/win32-clang

if [ -f e2e/soak.sh ]; then
  step "soak under Wine"
  bash e2e/soak.sh
fi
