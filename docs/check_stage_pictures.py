#!/usr/bin/env python3
"""Remakes a Markdown document's pictures of the pipeline's stages and holds each against
its file, so that a picture cannot drift from the code and data it shows.

    python3 docs/check_stage_pictures.py [DOCUMENT...]      (default: docs/walkthrough.md)

A stage picture stands directly after a marker naming it and the command that makes it:

    <!-- stage: walkthrough-stage-depth.png | made by: tests/reference_renderer/stage_pictures.py ... -->
    ![The depth buffer](walkthrough-stage-depth.png)

The command is a program relative to the repository root and its arguments (no shell). It
runs once from the root, with `--into FOLDER` added, into a fresh folder; every picture of
its markers must come out with the bytes of the file beside the document. Each stage
picture may be at most 150 kB, and all the pictures the document shows 2.5 MB together.
check_excerpts.py runs this check too. Exits 1 when anything differs, 2 on a bad command line.
"""

import argparse
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STAGE_MARKER = re.compile(r"^<!-- stage: (\S+) \| made by: (\S.*?) -->$")
IMAGE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
STAGE_PICTURE_LIMIT = 150_000       # bytes: a page of the reading stays quick to load
ALL_PICTURES_LIMIT = 2_500_000      # bytes, every picture the document shows
RUN_TIMEOUT = 300                   # seconds; the pictures take a few


def read_stage_markers(text):
    """The stage markers of a text as (line, picture, command), and the problems of their
    placement: each must stand directly before an image of the picture it names."""
    markers, problems = [], []
    lines = text.split("\n")
    for number, line in enumerate(lines, 1):
        marker = STAGE_MARKER.match(line)
        if not marker:
            continue
        picture, command = marker.groups()
        following = lines[number] if number < len(lines) else ""
        if picture not in IMAGE.findall(following):
            problems.append(f"line {number}: stage marker for {picture} is not directly followed by its image")
            continue
        markers.append((number, picture, command))
    return markers, problems


def remake(command, root, folder):
    """Runs one marker's command into folder; returns None or what went wrong."""
    try:
        words = shlex.split(command)
    except ValueError as error:
        return f"the command cannot be read: {error}"
    if not words:
        return "the command names no program"
    program = Path(root) / words[0]
    if not program.is_file():
        return f"{words[0]} does not exist"
    try:
        run = subprocess.run([str(program), *words[1:], "--into", str(folder)], cwd=root, capture_output=True,
                             text=True, errors="replace", timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"{words[0]} did not end within {RUN_TIMEOUT} s"
    except OSError as error:
        return f"{words[0]} cannot be started: {error}"
    if run.returncode != 0:
        tail = "\n    ".join(run.stderr.strip().split("\n")[-5:])
        return f"{words[0]} exited with {run.returncode}:\n    {tail}"
    return None


def check_document(document, root=ROOT):
    """The problems of one document's stage pictures, each a printable text, and the number
    of pictures remade."""
    document = Path(document)
    text = document.read_text(encoding="utf-8")
    markers, placement = read_stage_markers(text)
    problems = [f"{document}: {p}" for p in placement]
    shown = sorted(set(IMAGE.findall(text)))
    total = sum((document.parent / name).stat().st_size for name in shown if (document.parent / name).is_file())
    if total > ALL_PICTURES_LIMIT:
        problems.append(f"{document}: its {len(shown)} pictures take {total} bytes, more than {ALL_PICTURES_LIMIT}")
    commands = {}
    for number, picture, command in markers:
        commands.setdefault(command, []).append((number, picture))
    remade = 0
    for command, pictures in commands.items():
        with tempfile.TemporaryDirectory() as folder:
            failure = remake(command, root, folder)
            for number, picture in pictures:
                where = f"{document}:{number}: {picture}"
                if failure:
                    problems.append(f"{where} cannot be remade: {failure}")
                    continue
                kept, made = document.parent / picture, Path(folder) / picture
                if not made.is_file():
                    problems.append(f"{where} is not among what `{command}` makes")
                    continue
                remade += 1
                if not kept.is_file():
                    problems.append(f"{where} does not exist; make it with: {command}")
                elif kept.read_bytes() != made.read_bytes():
                    problems.append(f"{where} differs from what its command makes now ({kept.stat().st_size} "
                                    f"bytes, now {made.stat().st_size}); remake it with: {command}")
                elif kept.stat().st_size > STAGE_PICTURE_LIMIT:
                    problems.append(f"{where} takes {kept.stat().st_size} bytes, more than {STAGE_PICTURE_LIMIT}")
    return problems, remade


def documents_of(arguments, command, usage, root=ROOT):
    """The documents a check's command line names (default: docs/walkthrough.md); for this
    check and check_excerpts.py, which take the same command line."""
    parser = argparse.ArgumentParser(prog=command, description=usage, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("documents", metavar="DOCUMENT", nargs="*", help="default: docs/walkthrough.md")
    return parser.parse_args(arguments).documents or [str(root / "docs" / "walkthrough.md")]


def main(arguments, root=ROOT):
    failed = remade = 0
    for document in documents_of(arguments, "check_stage_pictures.py", __doc__, root):
        if not Path(document).is_file():
            print(f"FAIL {document}: no such document")
            failed += 1
            continue
        problems, count = check_document(document, root)
        remade += count
        for problem in problems:
            print(f"FAIL {problem}")
        failed += len(problems)
    print(f"stage pictures: {remade} remade, {failed} problem(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
