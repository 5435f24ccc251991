#!/usr/bin/env python3
"""Tests of check_excerpts.py on small documents and sources in a temporary folder.

    python3 docs/check_excerpts_test.py
"""

import contextlib
import io
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_excerpts  # noqa: E402

SOURCE = """void ClearTargets()
{
    Context->ClearRenderTargetView(RenderTargetView, ClearColor);
    if (DepthStencilView != NULL) {
        Context->ClearDepthStencilView(DepthStencilView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    }
}
"""


def excerpt(source, *lines, language="cpp"):
    return "\n".join([f"<!-- excerpt: {source} -->", f"```{language}", *lines, "```"])


class CheckExcerptsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "skeleton").mkdir()
        (self.root / "skeleton" / "frame_submission.cpp").write_text(SOURCE)

    def tearDown(self):
        self.folder.cleanup()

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
            "```text\nGetMessageA(message, NULL, 0, 0) -> 0\n```")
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
        ]
        for name, parts, expected in cases:
            with self.subTest(name):
                problems, _ = self.check(*parts)
                self.assertTrue(any(expected in p for p in problems), problems)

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
