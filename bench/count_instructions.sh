#!/bin/bash
# Instructions per paint of Vestrel and Quorlen, counted by callgrind on the null device
# (a count of instructions, unlike a timing, does not depend on how busy the machine is).
#
#   bench/count_instructions.sh [BUILD_DIR]      (default: build/bench, as run_benchmarks.sh builds it)
#
# Only PaintScene and what it calls is counted (--toggle-collect): the paint's matrices,
# the render operations, the null device, and the stand-in's GetClientRect and
# GetAsyncKeyState with the journal off. Each program's paint loop runs twice, with FEW
# and with MANY paints; the difference divided by MANY - FEW is the cost of one paint,
# free of what only the first paints pay (the dynamic linker binding sin and cos, the
# stand-in's first entries in its tables). The same paint with glm's matrices is
# counted for comparison. Exits non-zero when a paint is over its budget.
set -euo pipefail
# The header above is the usage; an argument it does not name is refused before
# anything is done.
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"
refuse_unknown_options count_instructions.sh "$@"
if [ $# -gt 1 ]; then
    echo "count_instructions.sh: it takes at most 1 argument (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
LOOPS=${1:-$ROOT/build/bench}/bench
FEW=256
MANY=1280

command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

# instructions PROGRAM SIDE FUNCTION PAINTS: what callgrind collected inside FUNCTION.
instructions() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$3(*" \
        "$LOOPS/$1_paint_loop" "$4" "$2" >/dev/null 2>&1
    awk '/^totals:/ { print $2 }' "$out"
    rm -f "$out"
}

# per_paint PROGRAM SIDE FUNCTION
per_paint() {
    local few many
    few=$(instructions "$1" "$2" "$3" $FEW)
    many=$(instructions "$1" "$2" "$3" $MANY)
    echo $(((many - few) / (MANY - FEW)))
}

status=0
printf '%-8s %16s %16s %10s\n' program "ours (instr)" "glm (instr)" budget
for entry in vestrel:Vestrel:1500 quorlen:Quorlen:20000; do
    IFS=: read -r program name budget <<<"$entry"
    ours=$(per_paint "$program" ours PaintScene)
    glm=$(per_paint "$program" glm GlmPaintScene)
    verdict=met
    if [ "$ours" -gt "$budget" ]; then
        verdict=MISSED
        status=1
    fi
    printf '%-8s %16s %16s %10s  %s\n' "$name" "$ours" "$glm" "<= $budget" "$verdict"
done
exit $status
