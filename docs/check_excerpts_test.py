#!/usr/bin/env python3
"""Tests of check_excerpts.py on small documents, sources and programs in a temporary folder.

    python3 docs/check_excerpts_test.py
"""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_excerpts

DOCS = Path(__file__).resolve().parent
FRAME_MATCH = DOCS.parent / "build" / "native" / "tests" / "frame_match"


def reading_picture(name):
    """(file, the state its marker says) of one of the reading's own pictures, the fixtures
    here: real screenshots, whose states e2e/make_walkthrough_pictures.sh writes."""
    for line in (DOCS / "walkthrough.md").read_text(encoding="utf-8").split("\n"):
        if line.startswith(f"<!-- screenshot: {name} | "):
            return name, line.split(" | shows: ")[1].removesuffix(" -->")
    raise LookupError(f"docs/walkthrough.md has no screenshot marker for {name}")


DRAWING = reading_picture("walkthrough-quorlen-drawing.png")
AFTER_DOWN = reading_picture("walkthrough-quorlen-after-down.png")
BOX_1 = reading_picture("walkthrough-error-box-1.png")
NO_DEVICE = reading_picture("walkthrough-no-device.png")
DRAWING_TICK = int(DRAWING[1].split()[2])


def drawing_at(tick, distance=25, client="792x573 at 4,23"):
    return f"Quorlen tick {tick} distance {distance} client {client}"

SOURCE = """void ClearTargets()
{
    Context->ClearRenderTargetView(RenderTargetView, ClearColor);
    if (DepthStencilView != NULL) {
        Context->ClearDepthStencilView(DepthStencilView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    }
}
"""


# A program of the build that prints a short call log: its last line carries the
# environment's TICKS, and it fails on request.
PROGRAM = """#!/usr/bin/env python3
import os, sys
if sys.argv[1:] == ["table"]:
    print(open(os.path.join(os.path.dirname(__file__), "table.md")).read())
    sys.exit(0)
if os.environ.get("FAIL") == "1":
    print("no device", file=sys.stderr)
    sys.exit(3)
print("RegisterClassA({style=0x23, lpfnWndProc=procedure}) -> 49153")
print("WndProc(window, WM_CREATE, 0, 140726319875008) -> 0")
print("SetTimer(window, 2001, 15, NULL) -> 2001")
print("GetClientRect(window) -> 1")
print("KillTimer(window, 2001) -> 1")
print("3 calls, " + os.environ.get("TICKS", "256") + " ticks" + "".join(" " + a for a in sys.argv[1:]))
"""
# The same program asked for a table prints only that.
TABLE = """| Bytes | Floats |
|---|---|
| 0 to 15 | 1.29691255, 0, 0, -7.78147507 |"""


def screenshot(name, shows, image=None):
    """A picture under its marker; image names the file the picture shows, if another."""
    return "\n".join([f"<!-- screenshot: {name} | made by: e2e/make_walkthrough_pictures.sh | shows: {shows} -->",
                      f"![a picture]({image or name})"])


def excerpt(source, *lines, language="cpp"):
    return "\n".join([f"<!-- excerpt: {source} -->", f"```{language}", *lines, "```"])


def output(command, *lines, table=False):
    block = list(lines) if table else ["```text", *lines, "```"]
    return "\n".join([f"<!-- output: {command} -->", *block])


class CheckExcerptsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "skeleton").mkdir()
        (self.root / "skeleton" / "frame_submission.cpp").write_text(SOURCE)
        program = self.root / "build" / "native" / "Quorlen"
        program.parent.mkdir(parents=True)
        program.write_text(PROGRAM)
        os.chmod(program, 0o755)
        (program.parent / "table.md").write_text(TABLE)

        for name, _ in (DRAWING, AFTER_DOWN, BOX_1, NO_DEVICE):
            shutil.copy(DOCS / name, self.root / name)
        if FRAME_MATCH.is_file():
            (self.root / "build" / "native" / "tests").mkdir()
            (self.root / "build" / "native" / "tests" / "frame_match").symlink_to(FRAME_MATCH)

    def tearDown(self):
        self.folder.cleanup()

    def swap(self, a, b):
        """Each of the two picture files takes the other's contents: a stale picture."""
        (self.root / a).rename(self.root / "swapping")
        (self.root / b).rename(self.root / a)
        (self.root / "swapping").rename(self.root / b)

    def check(self, *parts):
        document = self.root / "walkthrough.md"
        document.write_text("# Title\n\nSome text.\n\n" + "\n\nMore text.\n\n".join(parts) + "\n")
        return check_excerpts.check_document(document, self.root)

    def test_verbatim_excerpts_pass_and_unquoted_blocks_need_no_marker(self):
        problems, count = self.check(
            excerpt("skeleton/frame_submission.cpp", "void ClearTargets()", "{"),
            excerpt("skeleton/frame_submission.cpp",
                    "    if (DepthStencilView != NULL) {",
                    "        Context->ClearDepthStencilView(DepthStencilView, D3D11_CLEAR_DEPTH, 1.0f, 0);",
                    "    }"),
            "```mermaid\nflowchart LR\n  A --> B\n```",
            "```console\n$ cmake --preset native\n```")
        self.assertEqual(problems, [])
        self.assertEqual(count, 2)

    def test_drifted_excerpts_name_the_file_and_the_first_line_that_differs(self):
        cases = [
            # (what drifted, excerpt lines, texts the report must contain)
            ("a changed argument",
             ["void ClearTargets()", "{", "    Context->ClearRenderTargetView(RenderTargetView, NULL);"],
             ["excerpt line 3 differs from the file's line 3",
              "ClearRenderTargetView(RenderTargetView, NULL);", "ClearColor);"]),
            ("changed indentation",
             ["if (DepthStencilView != NULL) {"],
             ["its first line is not in the file", "if (DepthStencilView != NULL) {"]),
            ("a line left out in the middle",
             ["void ClearTargets()", "    Context->ClearRenderTargetView(RenderTargetView, ClearColor);"],
             ["excerpt line 2 differs from the file's line 2", "'{'"]),
            ("more lines than the file has",
             ["}", "", "void DrawCube()"],
             ["excerpt line 3 differs from the file's line 9", "(end of file)"]),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(excerpt("skeleton/frame_submission.cpp", *lines))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn("walkthrough.md:6: excerpt of skeleton/frame_submission.cpp has drifted", problems[0])
                for text in expected:
                    self.assertIn(text, problems[0])

    def test_markers_and_blocks_that_cannot_be_checked_are_errors(self):
        cases = [
            ("a source that does not exist",
             [excerpt("skeleton/gone.cpp", "void ClearTargets()")],
             "skeleton/gone.cpp does not exist"),
            ("a cpp block without a marker",
             ["```cpp\nvoid ClearTargets()\n```"],
             "cpp block without an excerpt marker"),
            ("an hlsl block without a marker",
             ["```hlsl\nfloat4 main() : SV_TARGET\n```"],
             "hlsl block without an excerpt marker"),
            ("a marker followed by text",
             ["<!-- excerpt: skeleton/frame_submission.cpp -->\nA sentence.\n```cpp\n{\n```"],
             "not directly followed by a code block"),
            ("a blank line between marker and block",
             ["<!-- excerpt: skeleton/frame_submission.cpp -->\n\n```cpp\n{\n```"],
             "not directly followed by a code block"),
            ("a marker at the end",
             ["<!-- excerpt: skeleton/frame_submission.cpp -->"],
             "has no code block after it"),
            ("an empty excerpt",
             [excerpt("skeleton/frame_submission.cpp")],
             "the excerpt is empty"),
            ("a text block without a marker, as a pasted call log would be",
             ["```text\nGetMessageA(message, NULL, 0, 0) -> 0\n```"],
             "text block without an output marker"),
            ("an output marker followed by text",
             ["<!-- output: build/native/Quorlen -->\nA sentence.\n| a |"],
             "not directly followed by a code block"),
        ]
        for name, parts, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(*parts)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_output_blocks_that_are_what_the_run_prints_pass(self):
        problems, count = self.check(
            # the whole output, with the environment passed through
            output("TICKS=1 build/native/Quorlen",
                   "RegisterClassA({style=0x23, lpfnWndProc=procedure}) -> 49153",
                   "WndProc(window, WM_CREATE, 0, 140726319875008) -> 0",
                   "SetTimer(window, 2001, 15, NULL) -> 2001",
                   "GetClientRect(window) -> 1",
                   "KillTimer(window, 2001) -> 1",
                   "3 calls, 1 ticks"),
            # lines left out, text cut short inside a line, arguments
            output("build/native/Quorlen short",
                   "RegisterClassA({style=0x23, ...}) -> 49153",
                   "WndProc(window, WM_CREATE, ...) -> 0",
                   "...",
                   "3 calls, 256 ticks short"),
            output("build/native/Quorlen", "...", "GetClientRect(window) -> 1", "...", "3 calls, ... ticks"),
            output("build/native/Quorlen table", *TABLE.split("\n"), table=True))
        self.assertEqual(problems, [])
        self.assertEqual(count, 4)

    def test_output_blocks_that_drifted_say_where(self):
        everything = ["RegisterClassA({style=0x23, lpfnWndProc=procedure}) -> 49153",
                      "WndProc(window, WM_CREATE, ...) -> 0", "SetTimer(window, 2001, 15, NULL) -> 2001",
                      "GetClientRect(window) -> 1", "KillTimer(window, 2001) -> 1", "3 calls, 1 ticks"]
        cases = [
            # (what drifted, block lines, texts the report must contain)
            ("a changed result",
             ["RegisterClassA({style=0x23, ...}) -> 1", "..."],
             ["block line 1 differs from the run's line 1", "-> 1'", "-> 49153'"]),
            ("a changed line after a gap",
             ["...", "SetTimer(window, 2001, 16, NULL) -> 2001", "..."],
             ["block line 2 differs from the run's line 3", "16, NULL", "15, NULL"]),
            ("a changed count at the end",
             [*everything[:-1], "3 calls, 2 ticks"],
             ["block line 6 differs from the run's line 6", "2 ticks", "1 ticks"]),
            ("a line the run no longer prints",
             [*everything[:3], "ValidateRect(window, NULL) -> 1", *everything[3:]],
             ["block line 4 differs from the run's line 4", "ValidateRect", "GetClientRect"]),
            ("a block that stops before the run does",
             everything[:-1],
             ["the block ends, but the run printed more from its line 6", "3 calls, 1 ticks"]),
            ("lines shown as left out where none are",
             [*everything[:4], "...", *everything[4:]],
             ["block line 6 differs from the run's line 6", "KillTimer"]),
            ("a gap at the end with nothing left",
             [*everything, "..."],
             ["block line 7 leaves out lines, but the run printed nothing more"]),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(output("TICKS=1 build/native/Quorlen", *lines))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn("walkthrough.md:6: output of `TICKS=1 build/native/Quorlen` has drifted", problems[0])
                for text in expected:
                    self.assertIn(text, problems[0])

    def test_drifted_tables_and_runs_that_cannot_be_checked_are_errors(self):
        cases = [
            ("a table row that changed",
             [output("build/native/Quorlen table", *TABLE.replace("-7.78", "-7.79").split("\n"), table=True)],
             "block line 3 differs from the run's line 3:\n    shown:   '| 0 to 15 | 1.29691255, 0, 0, -7.79147507 |'"),
            ("a table with a row fewer than the run",
             [output("build/native/Quorlen table", *TABLE.split("\n")[:2], table=True)],
             "the block ends, but the run printed more from its line 3"),
            ("a program that was never built",
             [output("build/native/Vestrel", "...")],
             "build/native/Vestrel does not exist: build it first (cmake --preset native"),
            ("a program that fails",
             [output("FAIL=1 build/native/Quorlen", "...")],
             "build/native/Quorlen exited with 3:\n    no device"),
            ("a command with an open quote",
             [output("build/native/Quorlen 'short", "...")],
             "the command cannot be read"),
            ("a command of assignments only",
             [output("TICKS=1", "...")],
             "the command names no program"),
            ("an empty block",
             [output("build/native/Quorlen")],
             "the block is empty"),
        ]
        for name, parts, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(*parts)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_section_links_must_name_a_heading(self):
        document = ("## One paint\n\n### The 16 floats of cube 0, in the first frame\n\n"
                    "See [One paint](#one-paint) and [the floats](#the-16-floats-of-cube-0-in-the-first-frame).\n"
                    "```text\n# not a heading\n```\n"
                    "Gone: [Present](#present), [code](#not-a-heading).\n")
        self.assertEqual(check_excerpts.find_dead_links(document), [(9, "present"), (9, "not-a-heading")])
        problems, _ = self.check("[WM_CREATE](#wm_create-the-timer)")
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("walkthrough.md:5: link to #wm_create-the-timer, but no heading has that anchor", problems[0])

    @unittest.skipUnless(FRAME_MATCH.is_file(), "needs frame_match of the native build")
    def test_pictures_that_show_what_their_markers_say_pass(self):
        problems, count = self.check(
            # two screenshots above one table row, as the reading shows them side by side
            "\n".join([screenshot(*DRAWING).split("\n")[0], screenshot(*AFTER_DOWN).split("\n")[0],
                       "| at 25 | at 14 |", "|---|---|",
                       f"| ![a]({DRAWING[0]}) | ![b]({AFTER_DOWN[0]}) |"]),
            # a tick range holds the true tick
            screenshot(DRAWING[0], drawing_at(f"{DRAWING_TICK - 15}-{DRAWING_TICK + 15}")),
            screenshot(*BOX_1), screenshot(*NO_DEVICE),
            # a stage marker is its own tool's to check, in a form of its own
            "<!-- stage: 1 (vertex table) | made by: a tool -->\n![the vertex table](walkthrough-stage-1.png)")
        self.assertEqual(problems, [])
        self.assertEqual(count, 5)

    @unittest.skipUnless(FRAME_MATCH.is_file(), "needs frame_match of the native build")
    def test_a_stale_picture_fails(self):
        cases = [
            # (what went stale, how, the part, the texts the report must contain)
            ("the two Quorlen pictures swapped", (DRAWING[0], AFTER_DOWN[0]), screenshot(*DRAWING),
             [f"screenshot walkthrough-quorlen-drawing.png does not show '{DRAWING[1]}'",
              "frame_match exited with 1", "colours Direct3D's rules do not allow there"]),
            ("a picture of another tick", None, screenshot(DRAWING[0], drawing_at(DRAWING_TICK + 60)),
             ["frame_match exited with 1", f"matched tick {DRAWING_TICK + 60} of {DRAWING_TICK + 60}.."]),
            ("a picture of another distance", None,
             screenshot(DRAWING[0], drawing_at(DRAWING_TICK, distance=24)),
             ["frame_match exited with 1"]),
            ("the client area placed wrongly", None,
             screenshot(DRAWING[0], drawing_at(DRAWING_TICK, client="792x573 at 0,0")),
             ["frame_match exited with 1"]),
            # the second box is as tall as the first and narrower, its text being shorter
            ("the first error box where the second was", None,
             screenshot(BOX_1[0], "Quorlen error box 2 of 3, 223x105, stop icon"),
             [f"the picture is {BOX_1[1].split(', ')[1]}, not 223x105"]),
            ("a drawing where the window without a device was", (NO_DEVICE[0], DRAWING[0]), screenshot(*NO_DEVICE),
             ["the client area is not plain white", "(102, 102, 255)"]),
            ("a white window where an error box was", None,
             screenshot(NO_DEVICE[0], "Quorlen error box 1 of 3, 800x600, stop icon"),
             ["only 0 strong red pixels: no stop icon"]),
        ]
        for name, swapped, part, expected in cases:
            with self.subTest(name):
                if swapped:
                    self.swap(*swapped)
                try:
                    problems, _ = self.check(part)
                finally:
                    if swapped:
                        self.swap(*swapped)
                self.assertEqual(len(problems), 1, problems)
                for text in expected:
                    self.assertIn(text, problems[0])

    def test_pictures_without_their_marker_and_markers_that_cannot_be_checked_are_errors(self):
        cases = [
            ("a picture with no marker",
             [f"![a picture]({BOX_1[0]})"], "picture walkthrough-error-box-1.png has no screenshot or stage marker"),
            ("a blank line between marker and picture",
             [screenshot(*BOX_1).replace("\n", "\n\n")], "has no screenshot or stage marker above it"),
            ("a marker of another picture",
             [screenshot("walkthrough-error-box-2.png", BOX_1[1], image=BOX_1[0])],
             "picture walkthrough-error-box-1.png has no screenshot"),
            ("a marker above no picture",
             [screenshot(*BOX_1).split("\n")[0]], "screenshot marker for walkthrough-error-box-1.png stands above no picture"),
            ("a marker that does not say what made the picture",
             [f"<!-- screenshot: {BOX_1[0]} | shows: {BOX_1[1]} -->\n![a]({BOX_1[0]})"],
             "screenshot marker must read 'FILE | made by: COMMAND | shows: STATE'"),
            ("a state of no known form",
             [screenshot(BOX_1[0], "Quorlen at some point")], "the state must read 'PROGRAM tick N[-M]"),
            ("a Quorlen frame without its distance",
             [screenshot(DRAWING[0], f"Quorlen tick {DRAWING_TICK} client 792x573 at 4,23")],
             "a Quorlen frame needs its distance"),
            ("a client area past the picture",
             [screenshot(DRAWING[0], drawing_at(DRAWING_TICK, client="792x573 at 9,30"))],
             "the client area 792x573 at 9,30 reaches past the 800x600 picture"),
            ("a picture that does not exist",
             [screenshot("walkthrough-gone.png", BOX_1[1])], "walkthrough-gone.png does not exist"),
            ("a file that is no PNG",
             [screenshot("walkthrough.md", BOX_1[1])], "not a PNG file"),
        ]
        for name, parts, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(*parts)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_a_screenshot_cannot_be_held_without_frame_match(self):
        shutil.rmtree(self.root / "build" / "native" / "tests", ignore_errors=True)
        problems, _ = self.check(screenshot(*DRAWING))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("build/native/tests/frame_match does not exist: build it first", problems[0])

    GLOSSARY_TEXT = ("## The swap chain\n\nThe **back buffer** is drawn into; the **swap\nchain** shows it.\n\n"
                     "```console\n**not a term** inside a block\n```\n\n"
                     "### The depth buffer\n\nThe **Depth buffer** keeps one depth per pixel.")
    GLOSSARY = ("## Glossary\n\nThe **terms** in bold, listed:\n\n"
                "- [back buffer](#the-swap-chain): the picture being drawn.\n"
                "- [swap chain](#the-swap-chain): shows the back buffer.\n"
                "- [depth buffer](#the-depth-buffer): one depth per pixel.")

    def test_a_glossary_that_lists_every_bold_term_where_it_is_defined_passes(self):
        # a term broken over two lines, another letter case, bold in a code block or in the
        # glossary itself, which define nothing
        problems, _ = self.check(self.GLOSSARY_TEXT, self.GLOSSARY)
        self.assertEqual(problems, [])

    def test_a_glossary_out_of_step_with_the_bold_terms_is_an_error(self):
        entries = self.GLOSSARY.split("\n")
        cases = [
            # (what is wrong, text, glossary, the text the report must contain)
            ("a bold term without an entry", self.GLOSSARY_TEXT + "\n\nA **viewport** maps.", self.GLOSSARY,
             "bold term 'viewport' has no entry in the glossary"),
            ("an entry whose term is bold nowhere", self.GLOSSARY_TEXT,
             self.GLOSSARY + "\n- [stencil](#the-depth-buffer): a mask.",
             "glossary entry 'stencil' is bold nowhere in the text"),
            ("an entry that links to another section", self.GLOSSARY_TEXT,
             self.GLOSSARY.replace("(#the-depth-buffer)", "(#the-swap-chain)"),
             "glossary entry 'depth buffer' links to #the-swap-chain, but the term is defined at line 16, "
             "under #the-depth-buffer"),
            ("a term bold twice", self.GLOSSARY_TEXT + "\n\nAgain the **back buffer**.", self.GLOSSARY,
             "'back buffer' is bold again (first at line 7): a term is defined once"),
            ("an entry listed twice", self.GLOSSARY_TEXT, self.GLOSSARY + "\n" + entries[-1],
             "glossary entry 'depth buffer' again"),
            ("bold terms and no glossary", self.GLOSSARY_TEXT, "## Notes\n\n" + "\n".join(entries[4:]),
             "3 bold terms, but no '## Glossary' section lists them"),
        ]
        for name, text, listed, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(text, listed)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_the_command_exits_non_zero_and_says_what_drifted(self):
        good = excerpt("skeleton/frame_submission.cpp", "void ClearTargets()")
        bad = excerpt("skeleton/frame_submission.cpp", "void ClearTarget()")
        self.check(good)
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            self.assertEqual(check_excerpts.main([str(self.root / "walkthrough.md")], self.root), 0)
        self.assertIn("1 checked, 0 problem(s)", output.getvalue())

        self.check(good, bad)
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            status = check_excerpts.main([str(self.root / "walkthrough.md")], self.root)
        self.assertEqual(status, 1)
        self.assertIn("FAIL", output.getvalue())
        self.assertIn("void ClearTarget()", output.getvalue())
        self.assertIn("2 checked, 1 problem(s)", output.getvalue())


if __name__ == "__main__":
    unittest.main()
