#!/bin/bash
# Every measurement of bench/ in one go:
#   1. the native preset built in Release into build/bench (its own directory, so that
#      the everyday build/native keeps its build type);
#   2. the matrix benchmarks and both paint benchmarks, ours beside glm (medians of 5),
#      and the four cells of the product (two regimes, x86-64 and the shipped i686 build
#      under Wine) beside the limit and glm (bench/product_timing.sh);
#   3. instructions per paint under callgrind (bench/count_instructions.sh);
#   4. when Wine, Xvfb and mingw-w64 are there: the win32 preset built into build/win32
#      and both programs measured under Wine (bench/wine_paint_rate.sh).
#
#   bench/run_benchmarks.sh [extra Google Benchmark flags, e.g. --benchmark_filter=Multiply]
#
# Exits non-zero when a step fails or a paint is over its instruction budget; timings on
# a shared machine vary, so a missed time ratio is reported and does not fail the run.
set -uo pipefail
# The header above is the usage; an argument it does not name is refused before
# anything is done.
for argument in "$@"; do
    case "$argument" in
        -h | --help)
            sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        --benchmark_*) ;;
        -*)
            echo "run_benchmarks.sh: unknown option '$argument' (--help shows the usage)" >&2
            exit 2
            ;;
    esac
done
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
BUILD=$ROOT/build/bench
jobs=$(nproc)
status=0

step() { printf '\n==== %s ====\n' "$*"; }

step "machine"
echo "$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) logical CPUs;" \
    "$(uname -sr); $(. /etc/os-release && echo "$PRETTY_NAME"); load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(c++ --version | head -1); $(valgrind --version 2>/dev/null); $(wine --version 2>/dev/null)"

step "native Release build ($BUILD)"
cmake --preset native -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$BUILD" -j "$jobs" --target matrix_benchmarks vestrel_paint_benchmarks quorlen_paint_benchmarks \
    vestrel_paint_loop quorlen_paint_loop product_timing reference_frame_benchmarks >/dev/null || exit 1

for program in matrix_benchmarks vestrel_paint_benchmarks quorlen_paint_benchmarks reference_frame_benchmarks; do
    step "$program"
    "$BUILD/bench/$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true "$@" || status=1
done

step "MatrixMultiply and MatrixTranspose beside the limit and glm, x86-64 and i686 (bench/product_timing.sh)"
bash "$HERE/product_timing.sh" || status=1

step "instructions per paint (callgrind)"
bash "$HERE/count_instructions.sh" "$BUILD" || status=1

step "under Wine"
if command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v i686-w64-mingw32-g++ >/dev/null; then
    if cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs" >/dev/null; then
        bash "$HERE/wine_paint_rate.sh" "$ROOT/build/win32" || status=1
    else
        echo "the win32 preset did not build"
        status=1
    fi
else
    echo "left out: needs wine, Xvfb and i686-w64-mingw32-g++"
fi
exit $status
