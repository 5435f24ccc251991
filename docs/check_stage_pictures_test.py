#!/usr/bin/env python3
"""Tests of check_stage_pictures.py with a small picture maker in a temporary folder.

    python3 docs/check_stage_pictures_test.py
"""

import contextlib
import io
import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_excerpts
import check_stage_pictures

# A maker of the build: writes a.png and b.png into the folder after --into, their bytes
# made from its other arguments, and fails on request.
MAKER = """#!/usr/bin/env python3
import sys
from pathlib import Path
arguments = sys.argv[1:]
into = Path(arguments[arguments.index("--into") + 1])
if "--fail" in arguments:
    print("no stage_data", file=sys.stderr)
    sys.exit(2)
for name in ("a.png", "b.png"):
    (into / name).write_bytes((name + " " + " ".join(arguments[:arguments.index("--into")])).encode())
"""
COMMAND = "tools/maker --state 0"


def marked(picture, command=COMMAND, image=None):
    return f"<!-- stage: {picture} | made by: {command} -->\n![A stage]({image or picture})"


class CheckStagePicturesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        maker = self.root / "tools" / "maker"
        maker.parent.mkdir()
        maker.write_text(MAKER)
        os.chmod(maker, 0o755)
        self.docs = self.root / "docs"
        self.docs.mkdir()
        for name in ("a.png", "b.png"):  # what the maker makes for COMMAND
            (self.docs / name).write_bytes(f"{name} --state 0".encode())

    def tearDown(self):
        self.folder.cleanup()

    def check(self, *parts):
        document = self.docs / "walkthrough.md"
        document.write_text("# Title\n\nText.\n\n" + "\n\nMore text.\n\n".join(parts) + "\n")
        return check_stage_pictures.check_document(document, self.root)

    def test_pictures_as_their_command_makes_them_pass(self):
        problems, remade = self.check(marked("a.png"), marked("b.png"), "![A screenshot](shot.png)")
        self.assertEqual(problems, [])
        self.assertEqual(remade, 2)

    def test_a_changed_picture_fails_naming_it_and_the_command_that_remakes_it(self):
        (self.docs / "b.png").write_bytes(b"b.png --state 1")
        problems, _ = self.check(marked("a.png"), marked("b.png"))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("walkthrough.md:10: b.png differs from what its command makes now", problems[0])
        self.assertIn(f"remake it with: {COMMAND}", problems[0])

    def test_pictures_that_cannot_be_remade_or_held_are_errors(self):
        cases = [
            ("a marker away from its image", f"<!-- stage: a.png | made by: {COMMAND} -->\n\n![A stage](a.png)",
             "stage marker for a.png is not directly followed by its image"),
            ("a marker before another picture", marked("a.png", image="b.png"),
             "stage marker for a.png is not directly followed by its image"),
            ("a command that fails", marked("a.png", "tools/maker --fail"),
             "a.png cannot be remade: tools/maker exited with 2:\n    no stage_data"),
            ("a program that is not there", marked("a.png", "tools/painter"),
             "a.png cannot be remade: tools/painter does not exist"),
            ("a picture the command does not make", marked("c.png"), "c.png is not among what `tools/maker"),
        ]
        for name, part, expected in cases:
            with self.subTest(name):
                problems, remade = self.check(part)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])
                self.assertEqual(remade, 0)

    def test_a_picture_missing_from_the_document_folder_says_how_to_make_it(self):
        (self.docs / "a.png").unlink()
        problems, _ = self.check(marked("a.png"))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn(f"a.png does not exist; make it with: {COMMAND}", problems[0])

    def test_pictures_over_their_sizes_fail(self):
        big = check_stage_pictures.STAGE_PICTURE_LIMIT + 1
        (self.root / "tools" / "maker").write_text(MAKER.replace('.encode())', '.encode() + bytes(%d))' % big))
        (self.docs / "a.png").write_bytes(b"a.png --state 0" + bytes(big))
        problems, _ = self.check(marked("a.png"))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn(f"a.png takes {big + 15} bytes, more than", problems[0])

        (self.root / "tools" / "maker").write_text(MAKER)
        (self.docs / "shot.png").write_bytes(bytes(check_stage_pictures.ALL_PICTURES_LIMIT))
        problems, _ = self.check(marked("b.png"), "![A screenshot](shot.png)")
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("its 2 pictures take", problems[0])

    def test_the_excerpt_check_fails_on_a_changed_stage_picture(self):
        document = self.docs / "walkthrough.md"
        document.write_text("# Title\n\n" + marked("a.png") + "\n")
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            self.assertEqual(check_excerpts.main([str(document)], self.root), 0)
        self.assertIn("stage pictures: 1 remade", output.getvalue())

        (self.docs / "a.png").write_bytes(b"a.png --state 1")
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            self.assertEqual(check_excerpts.main([str(document)], self.root), 1)
        self.assertIn("FAIL", output.getvalue())
        self.assertIn("a.png differs from what its command makes now", output.getvalue())


if __name__ == "__main__":
    unittest.main()
