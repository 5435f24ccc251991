#!/usr/bin/env python3
"""Checks that every code excerpt of a Markdown document still stands in the source it quotes.

    python3 docs/check_excerpts.py [DOCUMENT...]      (default: docs/walkthrough.md)

An excerpt is a fenced code block directly preceded by a marker line naming its source,
relative to the repository root:

    <!-- excerpt: skeleton/window_procedure.cpp -->
    ```cpp
    ...
    ```

Its lines must appear, unchanged and one after another, in that file. A `cpp` or `hlsl`
block without a marker is an error too, so no quotation escapes the check. Each drifted
excerpt is reported with the document's line, the source file and the first line that
no longer matches. Exits 1 when anything drifted, 2 on a bad command line.
"""

import re
import sys
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MARKER = re.compile(r"^<!-- excerpt: (\S+) -->$")
FENCE = re.compile(r"^```(\S*)\s*$")
QUOTED_LANGUAGES = {"cpp", "c", "hlsl"}


@dataclass
class Block:
    line: int            # 1-based line of the opening fence in the document
    language: str
    lines: list          # the block's lines, without the fences
    source: str | None   # the file the marker names, or None without a marker


def read_blocks(text):
    """The fenced blocks of a Markdown text, each with the excerpt marker before it (if any).
    Returns (blocks, problems)."""
    blocks, problems = [], []
    lines = text.split("\n")
    pending = None  # (line number, source) of a marker waiting for its block
    i = 0
    while i < len(lines):
        line = lines[i]
        marker = MARKER.match(line)
        fence = FENCE.match(line)
        if marker:
            if pending:
                problems.append(f"line {pending[0]}: marker for {pending[1]} has no code block after it")
            pending = (i + 1, marker.group(1))
        elif fence:
            start = i
            i += 1
            while i < len(lines) and lines[i].rstrip() != "```":
                i += 1
            if i == len(lines):
                problems.append(f"line {start + 1}: code block is never closed")
                break
            source = pending[1] if pending and pending[0] == start else None
            if pending and pending[0] != start:
                problems.append(f"line {pending[0]}: marker for {pending[1]} is not directly followed by a code block")
            blocks.append(Block(start + 1, fence.group(1), lines[start + 1:i], source))
            pending = None
        elif pending and line.strip():
            problems.append(f"line {pending[0]}: marker for {pending[1]} is not directly followed by a code block")
            pending = None
        i += 1
    if pending:
        problems.append(f"line {pending[0]}: marker for {pending[1]} has no code block after it")
    return blocks, problems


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


def check_document(document, root):
    """The problems found in one document, each a printable text, and the number of excerpts."""
    text = Path(document).read_text(encoding="utf-8")
    blocks, problems = read_blocks(text)
    problems = [f"{document}: {p}" for p in problems]
    excerpts = 0
    for block in blocks:
        if block.source is None:
            if block.language in QUOTED_LANGUAGES:
                problems.append(f"{document}:{block.line}: {block.language} block without an excerpt marker")
            continue
        excerpts += 1
        path = Path(root) / block.source
        if not path.is_file():
            problems.append(f"{document}:{block.line}: {block.source} does not exist")
            continue
        source_lines = path.read_text(encoding="utf-8", errors="surrogateescape").split("\n")
        drift = find_drift(block.lines, source_lines)
        if drift:
            problems.append(f"{document}:{block.line}: excerpt of {block.source} has drifted: {drift}")
    return problems, excerpts


def main(arguments, root=ROOT):
    if any(a.startswith("-") for a in arguments):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    documents = arguments or [str(root / "docs" / "walkthrough.md")]
    failed = total = 0
    for document in documents:
        if not Path(document).is_file():
            print(f"FAIL {document}: no such document")
            failed += 1
            continue
        problems, excerpts = check_document(document, root)
        total += excerpts
        for problem in problems:
            print(f"FAIL {problem}")
        failed += len(problems)
    print(f"excerpts: {total} checked, {failed} problem(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
