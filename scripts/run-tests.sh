#!/usr/bin/env bash
# Builds everything and runs every test: the native suite on the stand-in platform (plain
# and under the sanitizers), the cross-built tests under Wine, the checks of the two
# executables, and the end-to-end runs and a short soak on a real Direct3D 11 under Wine.
#   bash scripts/run-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-deps.sh
fi
jobs=$(nproc)

step() { printf '\n==== %s ====\n' "$*"; }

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

step "the end-to-end helpers' own tests"
python3 -m unittest discover -s e2e -p 'test_*.py'

step "end to end under Wine"
bash e2e/run_e2e.sh

if [ -f e2e/soak.sh ]; then
  step "soak under Wine"
  bash e2e/soak.sh
fi
