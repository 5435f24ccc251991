#!/usr/bin/env python3
"""The release zip's own tests: the same files give the same bytes whatever their dates and
modes on disk; the marker tells our zips from others.

    python3 scripts/test_release_zip.py
"""

import os
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import release_zip

COMMIT_TIME = 1767225600  # 2026-01-01 00:00:00 UTC


class ReleaseZip(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def files(self, folder, modified, mode):
        """Two files in FOLDER, dated MODIFIED and of MODE on disk."""
        os.makedirs(os.path.join(self.work.name, folder))
        paths = []
        for name, content in (("B.exe", b"MZ" + bytes(range(256)) * 40), ("A.txt", b"text\r\n")):
            path = os.path.join(self.work.name, folder, name)
            with open(path, "wb") as f:
                f.write(content)
            os.chmod(path, mode)
            os.utime(path, (modified, modified))
            paths.append(path)
        return paths

    def made(self, name, paths, seconds=COMMIT_TIME):
        path = os.path.join(self.work.name, name)
        release_zip.write(path, paths, seconds)
        with open(path, "rb") as f:
            return path, f.read()

    def test_dates_modes_and_folders_on_disk_leave_no_trace(self):
        first, first_bytes = self.made("first.zip", self.files("one", 1_000_000_000, 0o755))
        _, second_bytes = self.made("second.zip", self.files("two/deeper", 1_800_000_000, 0o600))
        self.assertEqual(first_bytes, second_bytes)
        self.assertEqual(release_zip.listing(first), [
            ("-rw-r--r--", "2026-01-01 00:00:00", 10242, "B.exe"),
            ("-rw-r--r--", "2026-01-01 00:00:00", 6, "A.txt"),
        ])

    def test_the_order_given_and_the_contents_count(self):
        paths = self.files("one", COMMIT_TIME, 0o644)
        _, given = self.made("given.zip", paths)
        _, reversed_order = self.made("reversed.zip", paths[::-1])
        self.assertNotEqual(given, reversed_order)
        with open(paths[1], "ab") as f:
            f.write(b"more")
        _, changed = self.made("changed.zip", paths)
        self.assertNotEqual(given, changed)

    def test_a_date_before_1980_is_the_earliest_a_zip_holds(self):
        path, _ = self.made("old.zip", self.files("one", 0, 0o644), seconds=0)
        self.assertEqual({row[1] for row in release_zip.listing(path)}, {"1980-01-01 00:00:00"})

    def test_only_its_own_zips_are_ours(self):
        ours, _ = self.made("ours.zip", self.files("one", COMMIT_TIME, 0o644))
        other = os.path.join(self.work.name, "other.zip")
        with zipfile.ZipFile(other, "w") as archive:
            archive.writestr("Vestrel.exe", b"MZ")
        not_a_zip = os.path.join(self.work.name, "notes.zip")
        with open(not_a_zip, "w") as f:
            f.write("not a zip")
        self.assertTrue(release_zip.ours(ours))
        self.assertFalse(release_zip.ours(other))
        self.assertFalse(release_zip.ours(not_a_zip))
        self.assertFalse(release_zip.ours(os.path.join(self.work.name, "missing.zip")))


if __name__ == "__main__":
    unittest.main()
