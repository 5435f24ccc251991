#!/bin/bash
# Remakes the pictures of docs/walkthrough.md from the end-to-end run as it is: its Quorlen
# drawing and no3d sessions on Wine's own Direct3D (OpenGL back end), whose screenshots are
# copied into docs/. Each picture's marker in the reading is rewritten to what the new one
# shows (the tick by the run's own reference match, the client area, the box's size), and
# printed; docs/check_excerpts.py holds each picture against its marker. The pictures of the
# pipeline's stages show the new screenshot beside its reference frame: they are remade with
# its tick, in their markers and in the README's command.
#
#   bash e2e/make_walkthrough_pictures.sh
#
# Exits non-zero when the sessions fail (nothing is copied then).

set -u
for argument in "$@"; do
    case "$argument" in
        -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "make_walkthrough_pictures.sh: unknown argument '$argument'; usage: bash e2e/make_walkthrough_pictures.sh" >&2; exit 2 ;;
    esac
done
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
SESSIONS=$HERE/artifacts/win32

E2E_ONLY='^Quorlen-(drawing|no3d)-opengl$' bash "$HERE/run_e2e.sh" || {
    echo "make_walkthrough_pictures.sh: the Quorlen sessions failed; the pictures were left as they were" >&2
    exit 1
}
cp "$SESSIONS/Quorlen-drawing/first.png" "$ROOT/docs/walkthrough-quorlen-drawing.png" &&
    cp "$SESSIONS/Quorlen-drawing/after_down.png" "$ROOT/docs/walkthrough-quorlen-after-down.png" &&
    cp "$SESSIONS/Quorlen-no3d/box1.png" "$ROOT/docs/walkthrough-error-box-1.png" &&
    cp "$SESSIONS/Quorlen-no3d/no_device.png" "$ROOT/docs/walkthrough-no-device.png" || exit 1
echo "the pictures are in docs/; their markers, now in docs/walkthrough.md:"
python3 "$ROOT/docs/picture_markers.py" markers "$SESSIONS/Quorlen-drawing/log" "$SESSIONS/Quorlen-no3d/log" \
    "$ROOT/docs/walkthrough.md"

# The stage pictures' command names the screenshot's tick: take the new one, remake them.
tick=$(sed -n 's/^<!-- screenshot: walkthrough-quorlen-drawing\.png .*shows: Quorlen tick \([0-9]*\) .*/\1/p' \
    "$ROOT/docs/walkthrough.md")
[ -n "$tick" ] || { echo "make_walkthrough_pictures.sh: no tick in the drawing's marker" >&2; exit 1; }
sed -i "s/--screenshot-ticks [0-9]* /--screenshot-ticks $tick /" "$ROOT/docs/walkthrough.md" "$ROOT/README.md"
# The map's picture has a stage marker too, with a command of its own that shows no screenshot.
read -r -a stage_command < <(sed -n 's/^<!-- stage: [^|]* | made by: \(tests\/reference_renderer\/stage_pictures\.py .*\) -->$/\1/p' \
    "$ROOT/docs/walkthrough.md" | head -n 1)
echo "the stage pictures, beside the screenshot of tick $tick:"
(cd "$ROOT" && "${stage_command[@]}")
