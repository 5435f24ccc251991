"""The pictures of a Markdown document: each one says where it comes from and what it shows,
and a screenshot must still show it.

Every image (`![...](FILE)`) needs a marker naming its file in the lines directly above the
paragraph or table that holds it. Two kinds:

    <!-- screenshot: FILE | made by: COMMAND | shows: STATE -->
    <!-- stage: ... -->

A stage marker is for a picture computed by a tool; that tool's own check holds it, so here it
only has to stand above the picture. A screenshot marker's STATE is one of

    PROGRAM tick N[-M] distance D client WxH at X,Y
        a frame of Vestrel or Quorlen: the client area (W x H at X,Y of the picture) must match
        the reference renderer's frame for that tick (or the best of that tick range) at that
        distance (Quorlen's camera distance; Vestrel has none), by frame_match of the native
        build and its thresholds;
    PROGRAM error box N of 3, WxH, stop icon
        a message box: the picture is W x H (the box's size, which its text sets) and shows
        the stop icon's red (the rule of e2e/picture.py stop-icon);
    PROGRAM without a device, client WxH at X,Y, plain white
        the window after its device failed: the client area is the class's white and nothing
        else (the rule of e2e/picture.py blank).
"""

import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
import picture

IMAGE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
PICTURE_MARKER = re.compile(r"^<!-- (screenshot|stage): (\S.*?) -->$")
FENCE = re.compile(r"^```")
FRAME = re.compile(r"^(Vestrel|Quorlen) tick (\d+)(?:-(\d+))?(?: distance (\d+(?:\.\d+)?))? "
                   r"client (\d+)x(\d+) at (\d+),(\d+)$")
BOX = re.compile(r"^(Vestrel|Quorlen) error box ([1-3]) of 3, (\d+)x(\d+), stop icon$")
NO_DEVICE = re.compile(r"^(Vestrel|Quorlen) without a device, client (\d+)x(\d+) at (\d+),(\d+), plain white$")
FRAME_MATCH = Path("build") / "native" / "tests" / "frame_match"
FRAME_MATCH_TIMEOUT = 120  # seconds; one tick takes well under one, a range of a few hundred a few


def find_pictures(text):
    """(images, markers): each image as (line, file, the markers above it), each marker as
    (line, kind, text)."""
    lines = text.split("\n")
    images, markers, fenced = [], [], False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if fenced:
            continue
        marker = PICTURE_MARKER.match(line)
        if marker:
            markers.append((number, marker.group(1), marker.group(2)))
            continue
        for name in IMAGE.findall(line):
            above, i = [], number - 2
            while i >= 0 and lines[i].strip():
                found = PICTURE_MARKER.match(lines[i])
                if found:
                    above.append((i + 1, found.group(1), found.group(2)))
                i -= 1
            images.append((number, name, above))
    return images, markers


def check_pictures(document, root, text):
    """The problems of a document's pictures, each a printable text, and the number of
    screenshots checked."""
    images, markers = find_pictures(text)
    folder = Path(document).parent
    problems, checked = [], 0
    for line, name, above in images:
        # A stage marker's form is its tool's, which holds the picture: standing above it
        # is enough here.
        if not any(kind == "stage" or marker_text.split(" | ")[0] == name for _, kind, marker_text in above):
            problems.append(f"{document}:{line}: picture {name} has no screenshot or stage marker above it")
    image_lines = {(name, m[0]) for _, name, above in images for m in above}
    for line, kind, marker_text in markers:
        if kind != "screenshot":
            continue
        fields = [f.strip() for f in marker_text.split(" | ")]
        name = fields[0]
        if (name, line) not in image_lines:
            problems.append(f"{document}:{line}: screenshot marker for {name} stands above no picture of that file")
            continue
        named = dict(f.split(": ", 1) for f in fields[1:] if ": " in f)
        if len(fields) != 3 or set(named) != {"made by", "shows"}:
            problems.append(f"{document}:{line}: screenshot marker must read "
                            f"'FILE | made by: COMMAND | shows: STATE', saw {marker_text!r}")
            continue
        checked += 1
        failure = check_screenshot(folder / name, named["shows"], root)
        if failure:
            problems.append(f"{document}:{line}: screenshot {name} does not show "
                            f"'{named['shows']}': {failure}")
    return problems, checked


def check_screenshot(path, shows, root):
    """None when the picture shows the state, else what is wrong."""
    if not path.is_file():
        return f"{path} does not exist"
    try:
        shot = picture.read_png(str(path))
    except (ValueError, OSError) as error:
        return str(error)
    frame, box, no_device = FRAME.match(shows), BOX.match(shows), NO_DEVICE.match(shows)
    if frame:
        program, first, last, distance, width, height, x, y = frame.groups()
        if program == "Quorlen" and distance is None:
            return "a Quorlen frame needs its distance"
        client = client_area(shot, int(x), int(y), int(width), int(height))
        if isinstance(client, str):
            return client
        return match_frame(root, program, client, first, last or first, distance or "0")
    if box:
        _, _, width, height = box.groups()
        if (shot.width, shot.height) != (int(width), int(height)):
            return f"the picture is {shot.width}x{shot.height}, not {width}x{height}"
        red = picture.stop_icon_pixels(shot)
        if red < picture.MIN_STOP_ICON_PIXELS:
            return f"only {red} strong red pixels: no stop icon"
        return None
    if no_device:
        _, width, height, x, y = no_device.groups()
        client = client_area(shot, int(x), int(y), int(width), int(height))
        if isinstance(client, str):
            return client
        if not picture.is_plain_white(client):
            colours = [tuple(c) for c, _ in client.colour_counts().most_common(3)]
            return f"the client area is not plain white: {len(client.colour_counts())} colours, most {colours}"
        return None
    return ("the state must read 'PROGRAM tick N[-M] distance D client WxH at X,Y', "
            "'PROGRAM error box N of 3, WxH, stop icon' or "
            "'PROGRAM without a device, client WxH at X,Y, plain white'")


def client_area(shot, x, y, width, height):
    if x + width > shot.width or y + height > shot.height:
        return f"the client area {width}x{height} at {x},{y} reaches past the {shot.width}x{shot.height} picture"
    return shot.crop(x, y, width, height)


def match_frame(root, program, client, first, last, distance):
    tool = Path(root) / FRAME_MATCH
    if not tool.is_file():
        return (f"{FRAME_MATCH} does not exist: build it first "
                f"(cmake --preset native && cmake --build --preset native --target frame_match)")
    with tempfile.TemporaryDirectory() as folder:
        capture = Path(folder) / "client.ppm"
        picture.write_ppm(client, str(capture))
        try:
            run = subprocess.run([str(tool), "--program", program, "--capture", str(capture),
                                  "--client", f"{client.width}x{client.height}", "--ticks", f"{first}:{last}",
                                  "--distance", distance], capture_output=True, text=True,
                                 timeout=FRAME_MATCH_TIMEOUT)
        except subprocess.TimeoutExpired:
            return f"frame_match did not end within {FRAME_MATCH_TIMEOUT} s"
    if run.returncode == 0:
        return None
    said = (run.stdout + run.stderr).strip().replace("\n", "\n    ")
    return f"frame_match exited with {run.returncode}:\n    {said}"


# ---- the markers of the pictures that e2e/make_walkthrough_pictures.sh makes ----

MADE_BY = "e2e/make_walkthrough_pictures.sh"
CLIENT_LINE = re.compile(r"^window at (\d+),(\d+),\d+,\d+, client area at (\d+),(\d+),(\d+),(\d+)$")
MATCHED_LINE = re.compile(r"^PASS (first picture|after Down), against the reference at distance (\d+): matched tick (\d+) ")
BOX_LINE = re.compile(r"^PASS error box ([1-3]) is a box, not the main window \(\d+,\d+,(\d+),(\d+)\)$")
# The session's screenshot each picture of the reading is, and what the session calls it.
FRAME_PICTURES = {"first picture": ("walkthrough-quorlen-drawing.png", "first.png"),
                  "after Down": ("walkthrough-quorlen-after-down.png", "after_down.png")}


def walkthrough_markers(drawing_log, no_device_log):
    """The marker lines of the reading's Quorlen pictures, from the logs of the end-to-end
    run's Quorlen drawing and no3d sessions."""
    client, lines = None, []
    for line in Path(drawing_log).read_text(errors="replace").split("\n"):
        found = CLIENT_LINE.match(line)
        if found:
            wx, wy, cx, cy, width, height = (int(v) for v in found.groups())
            client = f"client {width}x{height} at {cx - wx},{cy - wy}"
        found = MATCHED_LINE.match(line)
        if found and client:
            name, shot = FRAME_PICTURES[found.group(1)]
            lines.append(f"<!-- screenshot: {name} | made by: {MADE_BY} ({shot} of the Quorlen drawing session) | "
                         f"shows: Quorlen tick {found.group(3)} distance {found.group(2)} {client} -->")
    for line in Path(no_device_log).read_text(errors="replace").split("\n"):
        found = BOX_LINE.match(line)
        # The reading shows the first box only: the other two differ from it in their text.
        if found and found.group(1) == "1":
            n, width, height = found.groups()
            lines.append(f"<!-- screenshot: walkthrough-error-box-{n}.png | made by: {MADE_BY} (box{n}.png of the "
                         f"Quorlen no3d session) | shows: Quorlen error box {n} of 3, {width}x{height}, stop icon -->")
    if client:
        # The same window class and size: the same frame around the client area.
        lines.append(f"<!-- screenshot: walkthrough-no-device.png | made by: {MADE_BY} (no_device.png of the Quorlen "
                     f"no3d session) | shows: Quorlen without a device, {client}, plain white -->")
    return lines


def replace_markers(document, markers):
    """Puts each marker line in place of the document's screenshot marker for the same file.
    Returns the files that have no marker there to replace."""
    text = Path(document).read_text(encoding="utf-8")
    lines, missing = text.split("\n"), []
    for marker in markers:
        name = PICTURE_MARKER.match(marker).group(2).split(" | ")[0]
        places = [i for i, line in enumerate(lines)
                  if PICTURE_MARKER.match(line) and line.startswith(f"<!-- screenshot: {name} | ")]
        if not places:
            missing.append(name)
        for i in places:
            lines[i] = marker
    Path(document).write_text("\n".join(lines), encoding="utf-8")
    return missing


def main(arguments):
    parser = argparse.ArgumentParser(
        prog="picture_markers.py", formatter_class=argparse.RawDescriptionHelpFormatter,
        description="python3 docs/picture_markers.py markers DRAWING_SESSION_LOG NO3D_SESSION_LOG [DOCUMENT]\n"
                    "  prints the markers of the pictures those sessions made; with DOCUMENT, also puts\n"
                    "  each in place of the document's marker for the same file")
    commands = parser.add_subparsers(dest="command", metavar="markers")
    markers = commands.add_parser("markers", help="the markers of the pictures two sessions made")
    markers.add_argument("drawing_log", metavar="DRAWING_SESSION_LOG")
    markers.add_argument("no3d_log", metavar="NO3D_SESSION_LOG")
    markers.add_argument("document", metavar="DOCUMENT", nargs="?")
    args = parser.parse_args(arguments)
    if args.command is None:
        parser.error("a command is needed: markers")
    found = walkthrough_markers(args.drawing_log, args.no3d_log)
    print("\n".join(found))
    if len(found) != 4:
        print(f"picture_markers.py: expected the markers of 4 pictures in the logs, found {len(found)}", file=sys.stderr)
        return 1
    if args.document:
        missing = replace_markers(args.document, found)
        if missing:
            print(f"picture_markers.py: {args.document} has no screenshot marker for {', '.join(missing)}",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
