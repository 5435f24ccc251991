#!/bin/bash
# Checks the two Windows executables as files, without running them.
#
#   e2e/check_executables.sh [BUILD_DIR [PRESET]]  (default: build/win32, and the preset
#                                                    named as BUILD_DIR's last folder)
#
# With the default folder the two programs are built first; another folder's must be there.
# For Vestrel.exe and Quorlen.exe in BUILD_DIR, the rules of e2e/pe_rules.py, read with
# pefile and printed as a table: PE32 for i386, GUI subsystem; DYNAMIC_BASE, NX_COMPAT,
# TERMINAL_SERVER_AWARE, NO_SEH or a SafeSEH table, GUARD_CF only with its tables;
# relocations; no section both writable and executable; one resource only, the manifest
# (type 24, id 1) asking for asInvoker without uiAccess; imports from KERNEL32, msvcrt,
# USER32, GDI32 and d3d11 and no other DLL (no compiler runtime such as libgcc,
# libstdc++, winpthread, libc++ or libunwind); no TLS callbacks besides the C runtime's;
# no libssp (its guard value needs ADVAPI32). Then the rebuild identity: two fresh builds with
# PRESET from the same sources in two directories give the same bytes. Prints sizes and
# import lists: those differ from compiler to compiler (which CRT and KERNEL32 functions
# the start-up code and the optimiser call), so they are not checked.
# E2E_SKIP_REBUILD=1 leaves out the two builds.

set -u
# The header above is the usage; an argument it does not name is refused before
# anything is done.
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"
refuse_unknown_options check_executables.sh "$@"
if [ $# -gt 2 ]; then
    echo "check_executables.sh: it takes at most 2 arguments (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
BUILD_DIR=${1:-$ROOT/build/win32}
PRESET=${2:-$(basename "$BUILD_DIR")}
PROGRAMS=(Vestrel Quorlen)

# The default folder's programs are built here first, as the end-to-end runs build theirs;
# another folder's are checked as they are.
if [ -z "${1:-}" ]; then
    echo "building ${PROGRAMS[*]} (cmake --build --preset win32)"
    if ! output=$(cd "$ROOT" && { [ -f build/win32/CMakeCache.txt ] || cmake --preset win32; } &&
        cmake --build --preset win32 --target "${PROGRAMS[@]}" -j "${JOBS:-$(nproc)}" 2>&1); then
        echo "$output" | tail -n 20
        echo "check_executables.sh: the build failed: cmake --preset win32 && cmake --build --preset win32" >&2
        exit 1
    fi
fi

PASSED=0
FAILED=0
pass() { echo "PASS $*"; PASSED=$((PASSED + 1)); }
fail() { echo "FAIL $*"; FAILED=$((FAILED + 1)); }

# Two configurations of PRESET in two fresh directories, same sources.
check_rebuild_identity() {
    local work dir program started
    work=$(mktemp -d "${TMPDIR:-/tmp}/cube-demos-rebuild.XXXXXX") || return 1
    started=$(date +%s)
    for dir in first second; do
        if ! { cmake --preset "$PRESET" -S "$ROOT" -B "$work/$dir" &&
            cmake --build "$work/$dir" --target "${PROGRAMS[@]}" --parallel "${JOBS:-$(nproc)}"; } >"$work/$dir.log" 2>&1; then
            fail "build in $work/$dir failed:"
            tail -20 "$work/$dir.log"
            return 1
        fi
    done
    echo "two builds took $(($(date +%s) - started)) s"
    for program in "${PROGRAMS[@]}"; do
        if cmp -s "$work/first/$program.exe" "$work/second/$program.exe"; then
            pass "$program.exe is the same, byte for byte, from two build directories" \
                "($(sha256sum <"$work/first/$program.exe" | cut -c1-16))"
        else
            fail "$program.exe differs between two builds: $(cmp "$work/first/$program.exe" "$work/second/$program.exe" | head -1)"
        fi
    done
    # The build runs the shader compiler under Wine in a prefix of its own; its
    # wineserver lingers a few seconds and keeps writing there.
    local prefix
    find "$work" -name system.reg -printf '%h\n' 2>/dev/null | while read -r prefix; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null
        WINEPREFIX=$prefix wineserver -w 2>/dev/null
    done
    rm -rf "$work"
}

executables=()
for program in "${PROGRAMS[@]}"; do
    if [ -f "$BUILD_DIR/$program.exe" ]; then
        echo "== $program.exe: $(stat -c %s "$BUILD_DIR/$program.exe") bytes"
        executables+=("$BUILD_DIR/$program.exe")
    else
        fail "$BUILD_DIR/$program.exe does not exist: build it first (cmake --preset $PRESET && cmake --build --preset $PRESET)"
    fi
done
if [ ${#executables[@]} -gt 0 ]; then
    echo "== the rules, read with pefile"
    if python3 "$HERE/pe_rules.py" "${executables[@]}"; then
        pass "every rule holds for ${executables[*]##*/}"
    else
        fail "a rule is broken (the FAIL lines above name it and the file)"
    fi
fi
if [ "${E2E_SKIP_REBUILD:-0}" != 1 ]; then
    echo "== rebuild identity ($PRESET)"
    check_rebuild_identity
fi
echo "executables: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
