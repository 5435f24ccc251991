#!/usr/bin/env python3
"""Checks that every code excerpt of a Markdown document still stands in the source it quotes,
and that every block showing what a run prints is what a fresh run prints.

    python3 docs/check_excerpts.py [DOCUMENT...]      (default: docs/walkthrough.md)

An excerpt is a fenced code block directly preceded by a marker line naming its source,
relative to the repository root:

    <!-- excerpt: skeleton/window_procedure.cpp -->
    ```cpp
    ...
    ```

Its lines must appear, unchanged and one after another, in that file.

An output is a fenced block or a Markdown table directly preceded by a marker naming a
command: environment assignments, then a program relative to the repository root, then
its arguments (no shell):

    <!-- output: STANDIN_JOURNAL=1 STANDIN_TICKS=1 build/native/Quorlen -->
    ```text
    ...
    ```

The command runs from the repository root, and the block is held against everything it
printed, line by line: a line that is just `...` stands for one or more lines left out,
and `...` inside a line for any text. So these checks need the native build.

A link to a section (`[title](#anchor)`) must name a heading of the document, so a
renamed section cannot leave a reader at a dead link.

Every picture needs a marker naming where it comes from and what it shows, and a screenshot
is held against that (picture_markers.py says how): a picture that no longer shows what its
marker says fails as a drifted excerpt does. Every bold term needs its entry in the
glossary, and every entry its bold term (glossary.py).

A `cpp`, `c` or `hlsl` block without an excerpt marker, and a `text` block without an
output marker, are errors too, so nothing quoted escapes the check. Each drifted block is
reported with the document's line and the first line that no longer matches. The pictures of the
pipeline's stages are remade and held against their files (check_stage_pictures.py). Exits
1 when anything drifted, 2 on a bad command line.
"""

import os
import re
import shlex
import subprocess
import sys
from dataclasses import dataclass
from difflib import SequenceMatcher
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_stage_pictures  # the pictures of the pipeline's stages, remade
import glossary
import picture_markers

ROOT = Path(__file__).resolve().parent.parent
MARKER = re.compile(r"^<!-- (excerpt|output): (\S.*?) -->$")
FENCE = re.compile(r"^```(\S*)\s*$")
QUOTED_LANGUAGES = {"cpp", "c", "hlsl"}
OUTPUT_LANGUAGES = {"text"}
ASSIGNMENT = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
GAP = "..."
RUN_TIMEOUT = 120  # seconds; each of the walkthrough's runs takes well under one


@dataclass
class Block:
    line: int            # 1-based line of the opening fence (or the table's first row)
    language: str        # the fence's language, "table" for a Markdown table
    lines: list          # the block's lines, without the fences
    source: str | None   # the file or command the marker names, or None without a marker
    kind: str = "excerpt"  # which marker: "excerpt" or "output"


def read_blocks(text):
    """The fenced blocks and marked tables of a Markdown text, each with the marker before
    it (if any). Returns (blocks, problems)."""
    blocks, problems = [], []
    lines = text.split("\n")
    pending = None  # (line number, kind, source) of a marker waiting for its block
    i = 0
    while i < len(lines):
        line = lines[i]
        marker = MARKER.match(line)
        fence = FENCE.match(line)
        if marker:
            if pending:
                problems.append(f"line {pending[0]}: marker for {pending[2]} has no code block after it")
            pending = (i + 1, marker.group(1), marker.group(2))
        elif fence:
            start = i
            i += 1
            while i < len(lines) and lines[i].rstrip() != "```":
                i += 1
            if i == len(lines):
                problems.append(f"line {start + 1}: code block is never closed")
                break
            attached = pending if pending and pending[0] == start else None
            if pending and pending[0] != start:
                problems.append(f"line {pending[0]}: marker for {pending[2]} is not directly followed by a code block")
            blocks.append(Block(start + 1, fence.group(1), lines[start + 1:i],
                                attached[2] if attached else None, attached[1] if attached else "excerpt"))
            pending = None
        elif pending and pending[1] == "output" and pending[0] == i and line.startswith("|"):
            start = i
            while i + 1 < len(lines) and lines[i + 1].startswith("|"):
                i += 1
            blocks.append(Block(start + 1, "table", lines[start:i + 1], pending[2], "output"))
            pending = None
        elif pending and line.strip():
            problems.append(f"line {pending[0]}: marker for {pending[2]} is not directly followed by a code block")
            pending = None
        i += 1
    if pending:
        problems.append(f"line {pending[0]}: marker for {pending[2]} has no code block after it")
    return blocks, problems


HEADING = re.compile(r"^#{1,6} (.+?)\s*$")
SECTION_LINK = re.compile(r"\]\(#([^)\s]+)\)")


def heading_anchor(title):
    """The anchor a Markdown renderer gives a heading: lower case, punctuation dropped,
    spaces as hyphens."""
    return re.sub(r"[^\w\- ]", "", title.strip().lower()).replace(" ", "-")


def find_dead_links(text):
    """The section links of a text that name no heading, each as (line, anchor)."""
    anchors, links, fenced = set(), [], False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if fenced:
            continue
        heading = HEADING.match(line)
        if heading:
            anchors.add(heading_anchor(heading.group(1)))
        links.extend((number, anchor) for anchor in SECTION_LINK.findall(line))
    return [(number, anchor) for number, anchor in links if anchor not in anchors]


def find_drift(excerpt, source_lines):
    """None when the excerpt's lines occur consecutively in source_lines; otherwise a
    description of where the best partial match stops."""
    if not excerpt:
        return "the excerpt is empty"
    best_length, best_start = 0, None
    for start in range(len(source_lines)):
        length = 0
        while (length < len(excerpt) and start + length < len(source_lines)
               and source_lines[start + length] == excerpt[length]):
            length += 1
        if length == len(excerpt):
            return None
        if length > best_length:
            best_length, best_start = length, start
    if best_start is None:
        return f"its first line is not in the file:\n    excerpt: {excerpt[0]!r}"
    source_line = best_start + best_length
    seen = source_lines[source_line] if source_line < len(source_lines) else "(end of file)"
    return (f"excerpt line {best_length + 1} differs from the file's line {source_line + 1}:\n"
            f"    excerpt: {excerpt[best_length]!r}\n"
            f"    file:    {seen!r}")


def line_pattern(line):
    """A shown line as a pattern: literal text, with `...` inside it standing for any text."""
    if GAP not in line:
        return None
    return re.compile(".*".join(re.escape(part) for part in line.split(GAP)), re.DOTALL)


def find_output_drift(shown, printed):
    """None when the shown lines are the printed lines, with `...` lines standing for one or
    more printed lines and `...` in a line for any text; otherwise where the match stops."""
    if not shown:
        return "the block is empty"
    shown = [line.rstrip() for line in shown]
    printed = [line.rstrip() for line in printed]
    patterns = [line_pattern(line) for line in shown]

    def same(i, j):
        return patterns[i].fullmatch(printed[j]) is not None if patterns[i] else shown[i] == printed[j]

    # positions: the printed lines at which shown line i can start, over every way of
    # filling the gaps so far.
    furthest = (0, 0)  # (shown line, printed line) where every way of matching stops
    positions = {0}
    for i in range(len(shown)):
        following = set()
        if shown[i] == GAP:
            following.update(range(min(positions) + 1, len(printed) + 1))
        else:
            following.update(j + 1 for j in positions if j < len(printed) and same(i, j))
        if not following:
            # After a gap the line could have stood at many places: name the most alike.
            candidates = sorted(j for j in positions if j < len(printed)) or [min(positions)]
            closest = max(candidates, key=lambda j: SequenceMatcher(None, shown[i], printed[j]).ratio()
                          if j < len(printed) else 0.0)
            furthest = (i, closest)
            break
        positions = following
    else:
        if len(printed) in positions:
            return None
        j = min(positions)
        return (f"the block ends, but the run printed more from its line {j + 1}:\n"
                f"    printed: {printed[j]!r}")
    i, j = furthest
    if shown[i] == GAP:
        return f"block line {i + 1} leaves out lines, but the run printed nothing more"
    seen = printed[j] if j < len(printed) else "(end of output)"
    return (f"block line {i + 1} differs from the run's line {j + 1}:\n"
            f"    shown:   {shown[i]!r}\n"
            f"    printed: {seen!r}")


def run_command(command, root, cache):
    """(printed lines, None) of one marker's command, or (None, what went wrong)."""
    if command in cache:
        return cache[command]
    try:
        words = shlex.split(command)
    except ValueError as error:
        return None, f"the command cannot be read: {error}"
    environment = dict(os.environ)
    while words and ASSIGNMENT.match(words[0]):
        name, value = ASSIGNMENT.match(words.pop(0)).groups()
        environment[name] = value
    if not words:
        return None, "the command names no program"
    program = Path(root) / words[0]
    if not program.is_file():
        result = None, (f"{words[0]} does not exist: build it first "
                        f"(cmake --preset native && cmake --build --preset native)")
    else:
        try:
            run = subprocess.run([str(program), *words[1:]], cwd=root, env=environment,
                                 capture_output=True, text=True, errors="surrogateescape",
                                 timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            result = None, f"{words[0]} did not end within {RUN_TIMEOUT} s"
        except OSError as error:
            result = None, f"{words[0]} cannot be started: {error}"
        else:
            if run.returncode != 0:
                tail = "\n".join(run.stderr.strip().split("\n")[-5:])
                result = None, f"{words[0]} exited with {run.returncode}:\n    {tail}"
            else:
                result = run.stdout.rstrip("\n").split("\n"), None
    cache[command] = result
    return result


def check_document(document, root, cache=None):
    """The problems found in one document, each a printable text, and the number of blocks
    and screenshots checked."""
    cache = {} if cache is None else cache
    text = Path(document).read_text(encoding="utf-8")
    blocks, problems = read_blocks(text)
    problems = [f"{document}: {p}" for p in problems]
    problems += [f"{document}:{number}: link to #{anchor}, but no heading has that anchor"
                 for number, anchor in find_dead_links(text)]
    picture_problems, checked = picture_markers.check_pictures(document, root, text)
    problems += picture_problems
    problems += glossary.check_glossary(document, text, heading_anchor)
    for block in blocks:
        if block.source is None:
            if block.language in QUOTED_LANGUAGES:
                problems.append(f"{document}:{block.line}: {block.language} block without an excerpt marker")
            elif block.language in OUTPUT_LANGUAGES:
                problems.append(f"{document}:{block.line}: {block.language} block without an output marker")
            continue
        checked += 1
        if block.kind == "output":
            printed, failure = run_command(block.source, root, cache)
            if failure:
                problems.append(f"{document}:{block.line}: output of `{block.source}` cannot be checked: {failure}")
                continue
            drift = find_output_drift(block.lines, printed)
            if drift:
                problems.append(f"{document}:{block.line}: output of `{block.source}` has drifted: {drift}")
            continue
        path = Path(root) / block.source
        if not path.is_file():
            problems.append(f"{document}:{block.line}: {block.source} does not exist")
            continue
        source_lines = path.read_text(encoding="utf-8", errors="surrogateescape").split("\n")
        drift = find_drift(block.lines, source_lines)
        if drift:
            problems.append(f"{document}:{block.line}: excerpt of {block.source} has drifted: {drift}")
    return problems, checked


def main(arguments, root=ROOT):
    documents = check_stage_pictures.documents_of(arguments, "check_excerpts.py", __doc__, root)
    failed = total = remade = 0
    cache = {}
    for document in documents:
        if not Path(document).is_file():
            print(f"FAIL {document}: no such document")
            failed += 1
            continue
        problems, checked = check_document(document, root, cache)
        stage_problems, pictures = check_stage_pictures.check_document(document, root)
        problems += stage_problems
        total += checked
        remade += pictures
        for problem in problems:
            print(f"FAIL {problem}")
        failed += len(problems)
    print(f"stage pictures: {remade} remade")
    print(f"excerpts, outputs and screenshots: {total} checked, {failed} problem(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
