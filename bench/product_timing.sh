#!/bin/bash
# MatrixMultiply and MatrixTranspose beside glm's configurations and the limit (a plain
# hand-written SSE2 kernel with the same pairing), natively on x86-64 and as the i686
# build we ship, under Wine; then one table of the cells of both builds.
#
#   bench/product_timing.sh [REPETITIONS]      (default 31)
#
# Expects build/bench/bench/product_timing/product_timing (run_benchmarks.sh builds it);
# builds the i686 one in build/win32 (the win32 preset, the executables' flags). Both run
# pinned to one CPU with taskset (PIN_CPU, default the last one), the i686 one under Wine
# in the cache's full prefix, made ready first (scripts/wine-full-prefix.sh). A missed
# target is reported, not failed: timings on a shared machine vary. Exits non-zero when a
# build or a run fails.
set -uo pipefail
# The header above is the usage; an argument it does not name is refused before
# anything is done.
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"
refuse_unknown_options product_timing.sh "$@"
if [ $# -gt 1 ]; then
    echo "product_timing.sh: it takes at most 1 argument (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
REPETITIONS=${1:-31}
PIN_CPU=${PIN_CPU:-$(($(nproc) - 1))}
NATIVE=$ROOT/build/bench/bench/product_timing/product_timing
WIN32_EXE=$ROOT/build/win32/bench/product_timing/product_timing.exe
status=0
cells=$(mktemp)
trap 'rm -f "$cells"' EXIT

pinned() {
    if command -v taskset >/dev/null; then taskset -c "$PIN_CPU" "$@"; else "$@"; fi
}

# run NAME COMMAND...: the program's own report, and its cells kept for the table.
run() {
    local name=$1 out
    shift
    echo "-- $name, pinned to CPU $PIN_CPU"
    if ! out=$(pinned "$@" --repetitions "$REPETITIONS"); then
        echo "$name: the timing run failed"
        status=1
        return
    fi
    grep -v '^cell' <<<"$out"
    grep '^cell' <<<"$out" | sed 's/^cell | //' >>"$cells"
}

if [ -x "$NATIVE" ]; then
    run x86-64 "$NATIVE"
else
    echo "no $NATIVE: build the native preset in Release into build/bench first"
    status=1
fi

if command -v wine >/dev/null && command -v i686-w64-mingw32-g++ >/dev/null; then
    if (cd "$ROOT" && cmake --preset win32 >/dev/null && cmake --build build/win32 -j 4 --target product_timing >/dev/null); then
        [ -z "${WINEPREFIX:-}" ] ||
            echo "product_timing.sh: WINEPREFIX=$WINEPREFIX is ignored (and left as it is): the timing runs in the cache's full prefix" >&2
        run "i686 under Wine" bash "$ROOT/scripts/wine-full-prefix.sh" "$WIN32_EXE"
    else
        echo "product_timing.exe did not build"
        status=1
    fi
else
    echo "i686 left out: needs wine and i686-w64-mingw32-g++"
fi

echo
echo "Median ns per operation; ratios min median max over $REPETITIONS interleaved repetitions."
echo "Targets: ours / limit <= 1.10 and ours / glm's best <= 0.90 (medians)."
printf '%-6s | %-20s | %5s | %5s | %8s | %-14s | %-14s | %-6s | %s\n' build regime ours limit "glm best" \
    "ours / limit" "ours / glm" "<=1.10" "<=0.90"
cat "$cells"
exit $status
