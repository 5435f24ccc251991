#!/bin/bash
# Checks the two Windows executables as files, without running them.
#
#   e2e/check_executables.sh [BUILD_DIR [PRESET]]  (default: build/win32, and the preset
#                                                    named as BUILD_DIR's last folder)
#
# For Vestrel.exe and Quorlen.exe in BUILD_DIR: PE32 for i386, GUI subsystem; one resource
# only, the manifest (type 24, id 1) asking for asInvoker without uiAccess; imports from
# KERNEL32, msvcrt, USER32, GDI32 and d3d11 and no other DLL (no compiler runtime such as
# libgcc, libstdc++, winpthread, libc++ or libunwind). Then the rebuild identity: two fresh
# builds with PRESET from the same sources in two directories give the same bytes.
# Prints sizes and import lists: those differ from compiler to compiler (which CRT and
# KERNEL32 functions the start-up code and the optimiser call), so they are not checked.
# E2E_SKIP_REBUILD=1 leaves out the two builds.

set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
BUILD_DIR=${1:-$ROOT/build/win32}
PRESET=${2:-$(basename "$BUILD_DIR")}
PROGRAMS=(Vestrel Quorlen)
# Besides the system's own DLLs, the C runtime: mingw-w64 links against msvcrt.
ALLOWED_DLLS="kernel32.dll msvcrt.dll user32.dll gdi32.dll d3d11.dll"
REQUIRED_DLLS="kernel32.dll user32.dll gdi32.dll d3d11.dll"
OBJDUMP=i686-w64-mingw32-objdump

PASSED=0
FAILED=0
pass() { echo "PASS $*"; PASSED=$((PASSED + 1)); }
fail() { echo "FAIL $*"; FAILED=$((FAILED + 1)); }

# "DLL: function function ..." for every imported DLL, from objdump's import tables.
import_lists() {
    $OBJDUMP -p "$1" | awk '
        /^\tDLL Name: / { if (dll) print dll ":" names; dll = $3; names = ""; next }
        dll && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { names = names " " $NF; next }
        dll && /^ [0-9a-f]{8}\t/ { print dll ":" names; dll = "" }
        END { if (dll) print dll ":" names }'
}

check_file() {
    local exe=$1 name headers resources manifest dlls dll
    name=$(basename "$exe")
    echo "== $name: $(stat -c %s "$exe") bytes"
    headers=$($OBJDUMP -p "$exe" 2>&1)
    if grep -q 'file format pei-i386' <<<"$headers" && grep -qE '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers"; then
        pass "$name is PE32 for i386"
    else
        fail "$name is not PE32 for i386: $(head -3 <<<"$headers")"
    fi
    if grep -qE '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' <<<"$headers"; then
        pass "$name has the GUI subsystem"
    else
        fail "$name: $(grep -m1 '^Subsystem' <<<"$headers")"
    fi

    resources=$(wrestool -l "$exe" 2>&1)
    if [ "$(grep -c . <<<"$resources")" = 1 ] && grep -q -- '--type=24 --name=1 ' <<<"$resources"; then
        pass "$name has one resource, the manifest: $resources"
    else
        fail "$name resources are not the manifest alone: ${resources:-none}"
    fi
    manifest=$(wrestool -x --raw --type=24 --name=1 "$exe" 2>/dev/null | tr -s '\r\n\t ' ' ')
    if grep -qE "<requestedExecutionLevel[^>]*level=[\"']asInvoker[\"']" <<<"$manifest" &&
        grep -qE "<requestedExecutionLevel[^>]*uiAccess=[\"']false[\"']" <<<"$manifest"; then
        pass "$name manifest requests asInvoker with uiAccess false"
    else
        fail "$name manifest: ${manifest:-missing}"
    fi

    echo "imports of $name:"
    import_lists "$exe" | sed 's/^/  /'
    dlls=$(import_lists "$exe" | cut -d: -f1 | tr '[:upper:]' '[:lower:]' | sort -u)
    local unexpected="" missing=""
    for dll in $dlls; do
        [[ " $ALLOWED_DLLS " == *" $dll "* ]] || unexpected="$unexpected $dll"
    done
    for dll in $REQUIRED_DLLS; do
        grep -qx "$dll" <<<"$dlls" || missing="$missing $dll"
    done
    if [ -z "$unexpected" ] && [ -z "$missing" ]; then
        pass "$name imports only $(tr '\n' ' ' <<<"$dlls")"
    else
        fail "$name imports:${unexpected:+ unexpected$unexpected}${missing:+; missing$missing}"
    fi
    if grep -qiE '^(libgcc|libstdc\+\+|libwinpthread|libc\+\+|libunwind)' <<<"$dlls"; then
        fail "$name needs a compiler runtime DLL"
    fi
}

# Two configurations of PRESET in two fresh directories, same sources.
check_rebuild_identity() {
    local work dir program started
    work=$(mktemp -d "${TMPDIR:-/tmp}/cube-demos-rebuild.XXXXXX") || return 1
    started=$(date +%s)
    for dir in first second; do
        if ! { cmake --preset "$PRESET" -S "$ROOT" -B "$work/$dir" &&
            cmake --build "$work/$dir" --target "${PROGRAMS[@]}" --parallel; } >"$work/$dir.log" 2>&1; then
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

for program in "${PROGRAMS[@]}"; do
    if [ -f "$BUILD_DIR/$program.exe" ]; then
        check_file "$BUILD_DIR/$program.exe"
    else
        fail "$BUILD_DIR/$program.exe does not exist"
    fi
done
if [ "${E2E_SKIP_REBUILD:-0}" != 1 ]; then
    echo "== rebuild identity ($PRESET)"
    check_rebuild_identity
fi
echo "executables: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
