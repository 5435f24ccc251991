#!/bin/bash
# An edit of skeleton/program.manifest reaches both executables on the next build, so the
# checks of the executables never pass on stale ones.
#
#   e2e/manifest_rebuild_test.sh
#
# Works in a fresh clone of the committed HEAD (the sources at hand stay untouched): builds
# the win32 preset, adds a comment to the clone's manifest, builds again and reads the
# manifest back out of Vestrel.exe and Quorlen.exe.

set -u
# The header above is the usage; an argument it does not name is refused before
# anything is done.
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"
refuse_unknown_options manifest_rebuild_test.sh "$@"
if [ $# -gt 0 ]; then
    echo "manifest_rebuild_test.sh: it takes no arguments (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
PROGRAMS=(Vestrel Quorlen)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/cube-demos-manifest.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
CLONE=$WORK/clone

PASSED=0
FAILED=0
pass() { echo "PASS $*"; PASSED=$((PASSED + 1)); }
fail() { echo "FAIL $*"; FAILED=$((FAILED + 1)); }

build() {  # build LOG: the win32 preset in the clone
    if ! (cd "$CLONE" && cmake --preset win32 && cmake --build --preset win32 -j "${JOBS:-$(nproc)}") >"$1" 2>&1; then
        tail -n 30 "$1"
        echo "FAIL the win32 build in $CLONE failed"
        exit 1
    fi
}

embedded_manifest() { wrestool -x --raw --type=24 --name=1 "$CLONE/build/win32/$1.exe" 2>/dev/null; }

git clone -q "$ROOT" "$CLONE" || { echo "FAIL cannot clone $ROOT"; exit 1; }
echo "building $(git -C "$CLONE" log -1 --format='%h') in $CLONE"
build "$WORK/first-build.log"

marker="<!-- edited at $(date +%s.%N) -->"
for program in "${PROGRAMS[@]}"; do
    if embedded_manifest "$program" | grep -qF "$marker"; then
        fail "$program.exe holds the edit before it was made"
    fi
done
echo "$marker" >>"$CLONE/skeleton/program.manifest"
build "$WORK/second-build.log"
for program in "${PROGRAMS[@]}"; do
    if embedded_manifest "$program" | grep -qF "$marker"; then
        pass "$program.exe was rebuilt with the edited manifest"
    else
        fail "$program.exe still holds the manifest from before the edit"
    fi
done
echo "manifest rebuild: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]
