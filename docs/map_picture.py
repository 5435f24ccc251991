#!/usr/bin/python3
"""Draws the reading's map, the mermaid chart at the top of docs/walkthrough.md, as a picture,
for readers whose viewer shows mermaid as raw text.

    docs/map_picture.py [--into FOLDER]      (FOLDER: docs/ by default)

Writes FOLDER/walkthrough-map.png from the chart itself, so the two cannot say different
things: each node's lines (split at <br/>) in a box, the first line bold; the first chain of
edges from top to bottom; a node outside it level with the node its edge leads to, to its right; the nodes of
the class `stage` in the stages' colour. docs/check_excerpts.py remakes the picture with its
marker's command and fails when one byte differs. The same chart and the same matplotlib
give the same bytes. Runs with Debian's python3, where python3-matplotlib installs. Exits 2
on wrong use or when the chart cannot be read.
"""

import argparse
import importlib.util
import os
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def read_command_line(arguments):
    parser = argparse.ArgumentParser(prog="map_picture.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--into", default=str(ROOT / "docs"), metavar="FOLDER")
    return parser.parse_args(arguments)


if __name__ == "__main__":
    # The command line before matplotlib starts, which writes its font cache.
    OPTIONS = read_command_line(sys.argv[1:])
# matplotlib's font cache goes into the project's cache, beside the Wine prefixes.
os.environ.setdefault("MPLCONFIGDIR", os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"),
                                                   "cube-demos", "matplotlib"))

READING = ROOT / "docs" / "walkthrough.md"
NAME = "walkthrough-map.png"
NODE = re.compile(r'^\s*(\w+)\["(.+)"\]\s*$')
EDGES = re.compile(r"^\s*\w+(\s*-->\s*\w+)+\s*$")
CLASS = re.compile(r"^\s*class\s+([\w,]+)\s+(\w+)\s*$")
STAGE_COLOUR, MEMORY_COLOUR = "#dbe7ff", "#fff4d6"
BOX_WIDTH, SIDE_WIDTH, LINE_HEIGHT, GAP = 4.6, 3.2, 0.34, 0.45  # inches


def read_chart(text):
    """(nodes, chain, side edges, stage nodes) of the first mermaid block of a text: nodes as
    {id: [lines]}, chain as the ids of the first line of edges, side edges as (from, to)."""
    block = re.search(r"^```mermaid\n(.*?)^```", text, re.M | re.S)
    if not block:
        raise ValueError("no ```mermaid block")
    nodes, chains, stages = {}, [], set()
    for line in block.group(1).split("\n"):
        if NODE.match(line):
            name, label = NODE.match(line).groups()
            nodes[name] = label.split("<br/>")
        elif EDGES.match(line):
            chains.append([word.strip() for word in line.split("-->")])
        elif CLASS.match(line) and CLASS.match(line).group(2) == "stage":
            stages.update(CLASS.match(line).group(1).split(","))
    if not chains:
        raise ValueError("the chart has no edges")
    chain, side = chains[0], [(a, b) for other in chains[1:] for a, b in zip(other, other[1:])]
    for name in chain + [n for edge in side for n in edge] + sorted(stages):
        if name not in nodes:
            raise ValueError(f"{name} is used but never labelled")
    return nodes, chain, side, stages


def draw(nodes, chain, side, stages, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.patches import FancyArrowPatch, FancyBboxPatch
    plt.rcParams.update({"font.family": "DejaVu Sans", "font.size": 9, "path.simplify": False})

    heights = {name: LINE_HEIGHT * len(lines) + 0.2 for name, lines in nodes.items()}
    total = sum(heights[name] for name in chain) + GAP * (len(chain) - 1)
    width = BOX_WIDTH + GAP + SIDE_WIDTH + 0.4
    legend = 0.5
    figure = plt.figure(figsize=(width, total + 0.4 + legend))
    ax = figure.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, width)
    ax.set_ylim(0, total + 0.4 + legend)
    ax.axis("off")
    place = {}  # name: (left, bottom, box width, box height)
    top = total + 0.2 + legend
    for name in chain:
        top -= heights[name]
        place[name] = (0.2, top, BOX_WIDTH, heights[name])
        top -= GAP
    for source, target in side:
        if source not in place:
            _, bottom, _, height = place[target]
            place[source] = (0.2 + BOX_WIDTH + GAP, bottom + (height - heights[source]) / 2, SIDE_WIDTH,
                             heights[source])

    for name, (left, bottom, box_width, height) in place.items():
        colour = STAGE_COLOUR if name in stages else (MEMORY_COLOUR if name != chain[-1] else "0.92")
        ax.add_patch(FancyBboxPatch((left, bottom), box_width, height, boxstyle="round,pad=0,rounding_size=0.08",
                                    facecolor=colour, edgecolor="0.3", linewidth=0.8))
        for i, line in enumerate(nodes[name]):
            ax.text(left + box_width / 2, bottom + height - 0.1 - LINE_HEIGHT * (i + 0.5), line, ha="center",
                    va="center", fontweight="bold" if i == 0 else "normal")

    def arrow(start, end):
        ax.add_patch(FancyArrowPatch(start, end, arrowstyle="-|>", mutation_scale=12, color="0.25", linewidth=1.0,
                                     shrinkA=0, shrinkB=0))

    for upper, lower in zip(chain, chain[1:]):
        left, bottom, box_width, _ = place[upper]
        arrow((left + box_width / 2, bottom), (left + box_width / 2, place[lower][1] + place[lower][3]))
    for source, target in side:
        left, bottom, _, height = place[source]
        t_left, t_bottom, t_width, t_height = place[target]
        arrow((left, bottom + height / 2), (t_left + t_width, t_bottom + t_height / 2))

    for i, (colour, text) in enumerate([(STAGE_COLOUR, "a stage of the pipeline"),
                                        (MEMORY_COLOUR, "memory the stages read"),
                                        ("0.92", "outside the pipeline")]):
        x = 0.2 + i * (width - 0.4) / 3
        ax.add_patch(FancyBboxPatch((x, 0.15), 0.3, 0.2, boxstyle="square,pad=0", facecolor=colour, edgecolor="0.3",
                                    linewidth=0.8))
        ax.text(x + 0.4, 0.25, text, va="center")
    # No Software text, no time: the picture's bytes depend on its pixels only.
    figure.savefig(path, dpi=100, metadata={"Software": None}, pil_kwargs={"optimize": True})
    plt.close(figure)


def main(options):
    try:
        nodes, chain, side, stages = read_chart(READING.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        print(f"map_picture.py: cannot read the chart of {READING}: {error}", file=sys.stderr)
        return 2
    if importlib.util.find_spec("matplotlib") is None:
        print("map_picture.py: matplotlib is missing: install python3-matplotlib (bash scripts/install-deps.sh, "
              "as root) and run this with Debian's /usr/bin/python3", file=sys.stderr)
        return 2
    into = Path(options.into)
    into.mkdir(parents=True, exist_ok=True)
    draw(nodes, chain, side, stages, into / NAME)
    print(f"{into / NAME}: {(into / NAME).stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(OPTIONS))
