#!/usr/bin/python3
"""Draws the reading's pictures of one frame at each station of the pipeline, from the data
that stage_data (built by the native preset) writes for a stated state.

    tests/reference_renderer/stage_pictures.py --program Quorlen --ticks 0 --distance 25
        --client 792x573 --cube 20 --screenshot SHOT.png --screenshot-ticks N
        --screenshot-distance D --screenshot-client WxH+X+Y [--into docs]

--screenshot-ticks may be a range FROM:TO, in which frame_match finds the screenshot's tick
count (it says which; put that into the command). --cube names the draw the rasteriser's
picture enlarges; the screenshot's client area lies at
(X, Y) in its file and shows the frame of its own tick count and distance. Relative paths are
of the repository, from any folder. Writes into the folder (docs/ by default):

    walkthrough-stage-vertices.png    the vertex table's cube, seen from two sides
    walkthrough-stage-clip.png        cube 0's 8 corners at each step, after the divide by w and the viewport
    walkthrough-stage-raster.png      one cube, enlarged to single pixels
    walkthrough-stage-depth.png       the colour frame beside its depth target
    walkthrough-stage-frame.png       the reference frame beside the screenshot

The same data and the same matplotlib give the same bytes: no PNG text but the picture's own.
Runs with Debian's python3, where python3-matplotlib installs. Exits 2 on wrong use or
missing input.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# ---- the command line, read before matplotlib starts (it writes its font cache) ----

# Quorlen's camera distance, as its arrow keys move it (cube_grid/cube_grid_scene.cpp).
NEAREST_DISTANCE, FARTHEST_DISTANCE = 14, 86


def size_of(text, with_offset=False):
    match = re.fullmatch(r"(\d+)x(\d+)" + (r"\+(\d+)\+(\d+)" if with_offset else ""), text)
    if not match or int(match.group(1)) == 0 or int(match.group(2)) == 0:
        raise argparse.ArgumentTypeError(f"{text!r} is not WxH{'+X+Y' if with_offset else ''} of a picture")
    return tuple(int(g) for g in match.groups())


def tick_range(text):
    """N, or FROM:TO for frame_match to find the tick count in."""
    match = re.fullmatch(r"(\d+)(?::(\d+))?", text)
    if not match or int(match.group(2) or match.group(1)) < int(match.group(1)):
        raise argparse.ArgumentTypeError(f"{text!r} is not N or FROM:TO (FROM at most TO)")
    return int(match.group(1)), int(match.group(2) or match.group(1))


def whole_number(text):
    if not text.isdigit():
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number from 0")
    return int(text)


def distance(text):
    try:
        value = float(text)
    except ValueError:
        value = None
    if value is None or not NEAREST_DISTANCE <= value <= FARTHEST_DISTANCE:
        raise argparse.ArgumentTypeError(f"{text!r} is not a distance from {NEAREST_DISTANCE} to {FARTHEST_DISTANCE}")
    return value


def read_command_line(arguments):
    parser = argparse.ArgumentParser(prog="stage_pictures.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", choices=["Vestrel", "Quorlen"], required=True)
    parser.add_argument("--ticks", type=whole_number, required=True)
    parser.add_argument("--distance", type=distance, default=25)
    parser.add_argument("--client", type=size_of, required=True, metavar="WxH")
    parser.add_argument("--cube", type=whole_number, required=True)
    parser.add_argument("--screenshot", required=True, metavar="SHOT.png")
    parser.add_argument("--screenshot-ticks", type=tick_range, required=True, metavar="N|FROM:TO")
    parser.add_argument("--screenshot-distance", type=distance, default=25)
    parser.add_argument("--screenshot-client", type=lambda t: size_of(t, True), required=True, metavar="WxH+X+Y")
    parser.add_argument("--into", default=str(ROOT / "docs"))
    return parser.parse_args(arguments)


ROOT = Path(__file__).resolve().parents[2]
if __name__ == "__main__":
    OPTIONS = read_command_line(sys.argv[1:])
# matplotlib's font cache goes into the project's cache, beside the Wine prefixes, rather
# than into ~/.cache/matplotlib.
os.environ.setdefault("MPLCONFIGDIR", os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                                                   "cube-demos", "matplotlib"))
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    from matplotlib.collections import LineCollection, PolyCollection
    from matplotlib.transforms import IdentityTransform
    from PIL import Image
except ImportError as error:
    sys.exit(f"stage_pictures.py: {error.name} is missing: install python3-matplotlib "
             f"(bash scripts/install-deps.sh, as root) and run this with Debian's /usr/bin/python3")

STAGE_DATA = ROOT / "build" / "native" / "tests" / "stage_data"
FRAME_MATCH = ROOT / "build" / "native" / "tests" / "frame_match"
NAMES = {
    "vertices": "walkthrough-stage-vertices.png",
    "clip": "walkthrough-stage-clip.png",
    "raster": "walkthrough-stage-raster.png",
    "depth": "walkthrough-stage-depth.png",
    "frame": "walkthrough-stage-frame.png",
}
DPI = 100
CLEAR = (102, 102, 255)  # the clear colour (0.4, 0.4, 1.0) as stored
plt.rcParams.update({"font.family": "DejaVu Sans", "font.size": 9, "svg.hashsalt": "stage",
                     "path.simplify": False})


def save(figure, path, tight=False):
    # No Software text, no time: the picture's bytes depend on its pixels only.
    figure.savefig(path, dpi=DPI, metadata={"Software": None}, pil_kwargs={"optimize": True},
                   **({"bbox_inches": "tight", "pad_inches": 0.1} if tight else {}))
    plt.close(figure)


def read_ppm(path):
    data = Path(path).read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return np.frombuffer(data[header.end():], np.uint8).reshape(height, width, 3)


def read_rows(path):
    return [[float(word) for word in line.split()] for line in Path(path).read_text().splitlines()]


# ---- 1. the vertex table ----

def view_axes(eye):
    """Screen right and up for an orthographic view from direction eye, in the programs'
    left-handed space (x right, y up, z away from the eye)."""
    eye = np.asarray(eye, float) / np.linalg.norm(eye)
    right = np.cross(eye, [0, 1, 0])
    right /= np.linalg.norm(right)
    return eye, right, np.cross(right, eye)


def draw_vertices(table, path):
    positions, colours = table[:, :3], table[:, 3:6]
    figure, axes = plt.subplots(1, 2, figsize=(8.0, 4.2))
    views = [((1.1, 0.9, -1.7), "seen from the front (-z), the right (+x) and above"),
             ((-1.1, -0.9, 1.7), "seen from the back (+z), the left (-x) and below")]
    steps = 16  # each triangle cut into steps^2 pieces, coloured as the rasteriser blends
    for ax, (eye, title) in zip(axes, views):
        eye, right, up = view_axes(eye)
        flat = lambda p: np.array([p @ right, p @ up])
        pieces, piece_colours, edges, corners = [], [], [], {}
        for t in range(12):
            corner = positions[3 * t:3 * t + 3]
            normal = np.cross(corner[1] - corner[0], corner[2] - corner[0])
            normal *= np.sign(normal @ corner.mean(axis=0))  # outward
            if normal @ eye <= 0:
                continue
            for a in range(steps):
                for b in range(steps - a):
                    for weights in ([(a, b), (a + 1, b), (a, b + 1)],
                                    [(a + 1, b), (a + 1, b + 1), (a, b + 1)] if a + b + 1 < steps else []):
                        if not weights:
                            continue
                        w = np.array([[i / steps, j / steps, 1 - (i + j) / steps] for i, j in weights])
                        pieces.append([flat(p) for p in w @ corner])
                        piece_colours.append(w.mean(axis=0) @ colours[3 * t:3 * t + 3])
            for i in range(3):
                edges.append([flat(corner[i]), flat(corner[(i + 1) % 3])])
            for p in corner:
                corners[tuple(p)] = flat(p)
        ax.add_collection(PolyCollection(pieces, facecolors=piece_colours, edgecolors=piece_colours,
                                         linewidths=0.4))
        ax.add_collection(LineCollection(edges, colors="black", linewidths=0.8))
        for p, at in sorted(corners.items()):
            # Labels stand outward from the picture's middle; the corner nearest the eye sits
            # near the middle, so its label goes below and right, between two of its edges.
            direction = at / np.linalg.norm(at) if np.linalg.norm(at) > 0.5 else np.array([0.9, -0.45])
            ax.plot(*at, "o", color="black", markersize=3)
            ax.annotate(f"({p[0]:g}, {p[1]:g}, {p[2]:g})", at, xytext=direction * 14, textcoords="offset points",
                        ha="center", va="center", fontsize=8,
                        bbox={"facecolor": "white", "edgecolor": "none", "alpha": 0.8, "pad": 1})
        ax.set_title(title, fontsize=9)
        ax.set_xlim(-2.6, 2.6)
        ax.set_ylim(-2.4, 2.4)
        ax.set_aspect("equal")
        ax.axis("off")
    figure.suptitle("CubeVertices: 36 records make 12 triangles, 2 a face; a corner's colour is its record's",
                    fontsize=9)
    figure.tight_layout()
    save(figure, path, tight=True)


# ---- 2. after the vertex program ----

CUBE_EDGES = [(a, b) for a in range(8) for b in range(a + 1, 8)]


def cube_edges(points, model):
    """The 12 edges of a cube given its 8 corners: pairs that differ in one coordinate."""
    return [[points[a], points[b]] for a, b in CUBE_EDGES if np.sum(model[a] != model[b]) == 1]


# Where each corner's number stands from it, in points, by its corner of the cube.
CORNER_LABEL_OFFSETS = {(-1, 1, -1): (-12, 0), (1, 1, -1): (12, 0), (-1, -1, -1): (-10, -9), (1, -1, -1): (0, -12),
                        (1, 1, 1): (10, 8), (1, -1, 1): (12, 0), (-1, 1, 1): (0, 12), (-1, -1, 1): (10, 8)}


def convex_hull(points):
    """The corners of the smallest convex polygon around 2-D points, in order (Andrew's
    monotone chain)."""
    ordered = sorted(map(tuple, points))

    def half(run):
        chain = []
        for point in run:
            while len(chain) >= 2 and ((chain[-1][0] - chain[-2][0]) * (point[1] - chain[-2][1])
                                       - (chain[-1][1] - chain[-2][1]) * (point[0] - chain[-2][0])) <= 0:
                chain.pop()
            chain.append(point)
        return chain[:-1]

    return half(ordered) + half(reversed(ordered))


def draw_clip(corners, width, height, path):
    """Cube 0's 8 corners, numbered, after the divide by w and after the viewport, with a
    table of each corner's numbers at every step; the other cubes only as their outline."""
    draws = corners[:, 0].astype(int)
    model, clip, ndc, pixel = corners[:, 1:4], corners[:, 4:8], corners[:, 8:11], corners[:, 11:13]
    first = draws == 0
    figure = plt.figure(figsize=(9.6, 6.2))
    grid = figure.add_gridspec(2, 2, height_ratios=[1.5, 0.55], width_ratios=[1, 1.3])
    near, whole = figure.add_subplot(grid[0, 0]), figure.add_subplot(grid[0, 1])
    # Left: cube 0 alone, after the divide by w, its corners numbered.
    points = ndc[first, :2]
    near.add_collection(LineCollection(cube_edges(points, model[first]), colors="red", linewidths=1.0))
    near.plot(points[:, 0], points[:, 1], "o", color="black", markersize=4)
    for number, (at, corner) in enumerate(zip(points, model[first]), 1):
        # Each label where no edge runs: the front corners (z = -1) beside or below, the back
        # ones above or to the right, away from the edges that join the two squares.
        offset = CORNER_LABEL_OFFSETS[tuple(int(v) for v in corner)]
        near.annotate(str(number), at, xytext=offset, textcoords="offset points", ha="center", va="center",
                      fontsize=9, fontweight="bold",
                      bbox={"facecolor": "white", "edgecolor": "none", "alpha": 0.8, "pad": 1})
    low, high = points.min(axis=0), points.max(axis=0)
    pad = 0.25 * (high - low).max()
    near.set_xlim(low[0] - pad, high[0] + pad)
    near.set_ylim(low[1] - pad, high[1] + pad)
    near.set_aspect("equal")
    near.set_xlabel("x")
    near.set_ylabel("y")
    near.set_title("after the divide by w: cube 0, enlarged", fontsize=9)
    # Right: the whole client area in pixels, cube 0 in red on the grid's outline. The other
    # cubes' 124 wireframes would hide cube 0 among their lines: one pale shape says where
    # the grid lies.
    outline = convex_hull(pixel)
    whole.add_collection(PolyCollection([outline], facecolors="0.92", edgecolors="0.6", linewidths=0.6))
    whole.add_collection(LineCollection(cube_edges(pixel[first], model[first]), colors="red", linewidths=1.0))
    whole.set_xlim(0, width)
    whole.set_ylim(height, 0)  # rows count downwards
    whole.set_aspect("equal")
    whole.set_xlabel("pixel x")
    whole.set_ylabel("pixel y")
    whole.set_title(f"after the viewport: the {width} x {height} pixels, the whole grid's outline grey",
                    fontsize=9)
    # Below: the table of the 8 corners.
    table = figure.add_subplot(grid[1, :])
    table.axis("off")
    rows = [("corner", "in the cube (x, y, z)", "clip space (x, y, z, w)", "after the divide by w (x, y, z)",
             "pixel (x, y)")]
    for number, (m, c, n, p) in enumerate(zip(model[first], clip[first], ndc[first], pixel[first]), 1):
        rows.append((str(number), f"({m[0]:g}, {m[1]:g}, {m[2]:g})",
                     f"({c[0]:.3f}, {c[1]:.3f}, {c[2]:.3f}, {c[3]:g})",
                     f"({n[0]:.4f}, {n[1]:.4f}, {n[2]:.4f})", f"({p[0]:.1f}, {p[1]:.1f})"))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    text = "\n".join("   ".join(cell.ljust(w) for cell, w in zip(row, widths)) for row in rows)
    table.text(0.5, 0.5, text, family="DejaVu Sans Mono", fontsize=8.5, ha="center", va="center",
               transform=table.transAxes)
    figure.suptitle("Cube 0's 8 corners through the vertex program, the divide by w and the viewport "
                    "(the first frame)", fontsize=10)
    figure.tight_layout()
    save(figure, path, tight=True)


# ---- 3. the rasteriser ----

def draw_raster(cube, triangle_of, triangles, cube_number, scale, path):
    height, width = triangle_of.shape
    covered = np.argwhere(triangle_of >= 0)
    (y0, x0), (y1, x1) = covered.min(axis=0) - 1, covered.max(axis=0) + 2
    crop = cube[y0:y1, x0:x1]
    owner = triangle_of[y0:y1, x0:x1]
    w, h = x1 - x0, y1 - y0
    margin_top, margin_left, margin_bottom = 0.55, 0.35, 0.75
    figure = plt.figure(figsize=(w * scale / DPI + 2 * margin_left, h * scale / DPI + margin_top + margin_bottom))
    fw, fh = figure.get_size_inches()
    ax = figure.add_axes([margin_left / fw, margin_bottom / fh, w * scale / DPI / fw, h * scale / DPI / fh])
    ax.imshow(crop, extent=(x0, x1, y1, y0), interpolation="nearest")
    grid = [[(x, y0), (x, y1)] for x in range(x0, x1 + 1)] + [[(x0, y), (x1, y)] for y in range(y0, y1 + 1)]
    ax.add_collection(LineCollection(grid, colors="white", linewidths=0.3, alpha=0.5))
    ys, xs = np.mgrid[y0:y1, x0:x1]
    centres_x, centres_y = xs.ravel() + 0.5, ys.ravel() + 0.5
    owners = owner.ravel()
    empty = owners < 0
    ax.scatter(centres_x[empty], centres_y[empty], s=3, color="0.3", marker=".", linewidths=0)
    for parity, colour in [(0, "black"), (1, "white")]:
        mine = (owners >= 0) & (owners % 2 == parity)
        ax.scatter(centres_x[mine], centres_y[mine], s=5, color=colour, linewidths=0)
    edges = []
    for row in triangles:
        if row[1] == 0:
            continue  # hidden behind the cube's nearer faces
        corner = [(row[2 + 3 * k], row[3 + 3 * k]) for k in range(3)]
        edges += [[corner[k], corner[(k + 1) % 3]] for k in range(3)]
    ax.add_collection(LineCollection(edges, colors="red", linewidths=1.0))
    ax.set_xlim(x0, x1)
    ax.set_ylim(y1, y0)
    ax.set_xticks([x0, x1])
    ax.set_yticks([y0, y1])
    ax.tick_params(labelsize=8)
    shown = int(np.sum(owner >= 0))
    figure.text(0.5, 1 - 0.1 / fh, f"Cube {cube_number} alone: {shown} pixels, each {scale} x {scale};\n"
                "in red the edges of the triangles it shows", ha="center", va="top", fontsize=9)
    figure.text(0.5, 0.1 / fh, "Pixel centres: black or white, the first or the second\ntriangle of its face owns "
                "the pixel; grey, none", ha="center", va="bottom", fontsize=8)
    save(figure, path)


# ---- 4. the depth buffer ----

NEAR_GREY, FAR_GREY = 0, 200  # the frame's nearest and farthest depth; the clear value 1.0 is white


def depth_greys(depth):
    drawn = depth < 1.0
    near, far = float(depth[drawn].min()), float(depth[drawn].max())
    grey = np.full(depth.shape, 255, np.uint8)
    grey[drawn] = np.rint(NEAR_GREY + (depth[drawn] - near) / (far - near) * (FAR_GREY - NEAR_GREY)).astype(np.uint8)
    return grey, near, far


GAP, TITLE, FOOTER = 10, 24, 40  # pixels between the panels, above and below them


def pictures_side_by_side(panels, titles, footer, path):
    """Pictures at their own pixels (no resampling), a title above each, a line below."""
    gap, top, bottom = GAP, TITLE, FOOTER
    width = sum(p.shape[1] for p in panels) + gap * (len(panels) - 1)
    height = max(p.shape[0] for p in panels) + top + bottom
    figure = plt.figure(figsize=(width / DPI, height / DPI))
    left = 0
    for panel, title in zip(panels, titles):
        rgb = panel if panel.ndim == 3 else np.repeat(panel[:, :, None], 3, axis=2)
        figure.figimage(rgb, xo=left, yo=bottom, origin="upper")
        figure.text((left + panel.shape[1] / 2) / width, 1 - 6 / height, title, ha="center", va="top", fontsize=9)
        left += panel.shape[1] + gap
    figure.text(0.5, 8 / height, footer, ha="center", va="bottom", fontsize=9)
    return figure


def draw_depth(frame, depth, path):
    grey, near, far = depth_greys(depth)
    figure = pictures_side_by_side(
        [frame, grey], ["The colour target after the 125 draws", "The depth target: 32-bit floats as grey"],
        f"Grey: black at the nearest depth {near:.5f}, light grey at the farthest {far:.5f}, "
        f"white the clear value 1.0 (nothing drawn)", path)
    save(figure, path)


# ---- 5. the frame against the screenshot ----

def draw_frame(reference, captured, difference, figures, state, path):
    differing = np.argwhere(difference.any(axis=2))
    at_edge = np.argwhere(difference[:, :, 1] > 0)  # yellow: at a triangle edge of the reference
    drawn = np.argwhere((reference != CLEAR).any(axis=2) | (captured != CLEAR).any(axis=2))
    (y0, x0), (y1, x1) = np.maximum(drawn.min(axis=0) - 12, 0), drawn.max(axis=0) + 13
    y1, x1 = min(y1, reference.shape[0]), min(x1, reference.shape[1])
    panels = [reference[y0:y1, x0:x1], captured[y0:y1, x0:x1]]
    share = 100 * figures["within"] / figures["pixels"]
    outside = figures["pixels"] - figures["within"]
    figure = pictures_side_by_side(
        panels, ["The reference renderer", "The screenshot under Wine"],
        f"{share:.3f} % of {figures['pixels']} pixels within {figures['tolerance']} level; the {outside} others "
        f"(ringed) {'all ' if len(at_edge) == outside else ''}at triangle edges ({len(at_edge)}); "
        f"tick {state['ticks']}, distance {state['distance']:g}, pixels {x0}..{x1 - 1} x {y0}..{y1 - 1} shown",
        path)
    left = 0
    for panel in panels:
        for y, x in differing:
            if y0 <= y < y1 and x0 <= x < x1:
                # In the figure's own pixels, counted from its bottom left.
                centre = (left + x - x0 + 0.5, FOOTER + (y1 - y0) - (y - y0) - 0.5)
                figure.patches.append(plt.Circle(centre, 9, transform=IdentityTransform(), fill=False, color="red",
                                                 lw=1.2))
        left += panel.shape[1] + GAP
    save(figure, path)


def screenshot_tick(capture, program, client, ticks, distance):
    """The one tick count given, or the one frame_match finds best in the range; None when
    the screenshot does not pass frame_match there."""
    if ticks[0] == ticks[1]:
        return ticks[0]
    run = subprocess.run([str(FRAME_MATCH), "--program", program, "--capture", str(capture), "--client", client,
                          "--ticks", f"{ticks[0]}:{ticks[1]}", "--distance", repr(distance)],
                         capture_output=True, text=True)
    print(f"frame_match: {run.stdout.strip()}", file=sys.stderr)
    found = re.match(r"matched tick (\d+)", run.stdout)
    return int(found.group(1)) if run.returncode == 0 and found else None


def main(options):
    if not STAGE_DATA.is_file():
        print(f"stage_pictures.py: {STAGE_DATA.relative_to(ROOT)} does not exist: build it first "
              "(cmake --preset native && cmake --build --preset native)", file=sys.stderr)
        return 2
    screenshot = ROOT / options.screenshot  # an absolute path stays as it is
    try:
        shot = np.asarray(Image.open(screenshot).convert("RGB"))
    except OSError as error:
        print(f"stage_pictures.py: cannot read the screenshot: {error}", file=sys.stderr)
        return 2
    w, h, x, y = options.screenshot_client
    if x + w > shot.shape[1] or y + h > shot.shape[0]:
        print(f"stage_pictures.py: the client area {w}x{h}+{x}+{y} does not fit the screenshot's "
              f"{shot.shape[1]}x{shot.shape[0]}", file=sys.stderr)
        return 2
    client = np.ascontiguousarray(shot[y:y + h, x:x + w])
    width, height = options.client
    into = ROOT / options.into
    into.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        data = Path(folder)
        (data / "capture.ppm").write_bytes(b"P6\n%d %d\n255\n" % (w, h) + client.tobytes())
        shot_ticks = screenshot_tick(data / "capture.ppm", options.program, f"{w}x{h}", options.screenshot_ticks,
                                     options.screenshot_distance)
        if shot_ticks is None:
            print("stage_pictures.py: the screenshot is no frame of that range (see frame_match above)",
                  file=sys.stderr)
            return 2
        run = subprocess.run([str(STAGE_DATA), "--program", options.program, "--ticks", str(options.ticks),
                              "--client", f"{width}x{height}", "--distance", repr(options.distance),
                              "--cube", str(options.cube), "--into", folder, "--capture", str(data / "capture.ppm"),
                              "--capture-ticks", str(shot_ticks),
                              "--capture-distance", repr(options.screenshot_distance)])
        if run.returncode != 0:
            return 2
        table = np.array(read_rows(data / "table.txt"))
        corners = np.array(read_rows(data / "corners.txt"))
        frame = read_ppm(data / "frame.ppm")
        depth = np.fromfile(data / "depth.f32", "<f4").reshape(height, width)
        cube = read_ppm(data / "cube.ppm")
        triangle_of = np.fromfile(data / "cube-triangle.i32", "<i4").reshape(height, width)
        triangles = read_rows(data / "cube-triangles.txt")
        figures = {line.split()[0]: int(line.split()[1]) for line in (data / "capture.txt").read_text().splitlines()}
        reference, difference = read_ppm(data / "capture-reference.ppm"), read_ppm(data / "capture-difference.ppm")
    if not figures["passes"]:
        print(f"stage_pictures.py: the screenshot is not the frame of tick {shot_ticks} at distance "
              f"{options.screenshot_distance:g}: {figures['within']} of {figures['pixels']} pixels within "
              f"{figures['tolerance']} level(s), {figures['unexplained']} in colours the rules do not allow there "
              f"(worst difference {figures['worst_unexplained']})",
              file=sys.stderr)
        return 2
    draw_vertices(table, into / NAMES["vertices"])
    draw_clip(corners, width, height, into / NAMES["clip"])
    draw_raster(cube, triangle_of, triangles, options.cube, 12, into / NAMES["raster"])
    draw_depth(frame, depth, into / NAMES["depth"])
    draw_frame(reference, client, difference, figures,
               {"ticks": shot_ticks, "distance": options.screenshot_distance}, into / NAMES["frame"])
    for name in NAMES.values():
        print(f"{into / name}: {(into / name).stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(OPTIONS))
