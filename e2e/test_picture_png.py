"""Tests of picture.py's PNG reading: what write_png writes, and rows under every filter."""

import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture

WIDTH, HEIGHT = 5, 3
RGB = bytes((x * 50 + y * 7 + c * 90) % 256 for y in range(HEIGHT) for x in range(WIDTH) for c in range(3))


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def filtered_png(rgb, kind, alpha=False):
    """A PNG file of the picture with every row under one filter, as an encoder writes it."""
    step = 4 if alpha else 3
    rows = []
    for y in range(HEIGHT):
        row = rgb[y * WIDTH * 3:(y + 1) * WIDTH * 3]
        if alpha:
            row = b"".join(row[i:i + 3] + b"\xff" for i in range(0, len(row), 3))
        rows.append(row)
    raw = b""
    for y, row in enumerate(rows):
        above = rows[y - 1] if y else bytes(len(row))
        out = bytearray()
        for i, value in enumerate(row):
            left = row[i - step] if i >= step else 0
            up_left = above[i - step] if i >= step else 0
            predictor = [0, left, above[i], (left + above[i]) // 2, paeth(left, above[i], up_left)][kind]
            out.append((value - predictor) & 0xFF)
        raw += bytes([kind]) + bytes(out)

    def chunk(name, body):
        return struct.pack(">I", len(body)) + name + body + struct.pack(">I", zlib.crc32(name + body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


class ReadPngTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "p.png")

    def tearDown(self):
        self.folder.cleanup()

    def test_reads_back_what_write_png_writes(self):
        picture.write_png(picture.Picture(WIDTH, HEIGHT, RGB), self.path)
        read = picture.read_png(self.path)
        self.assertEqual((read.width, read.height, read.rgb), (WIDTH, HEIGHT, RGB))

    def test_every_row_filter_and_an_alpha_channel(self):
        for kind in range(5):
            for alpha in (False, True):
                with self.subTest(filter=kind, alpha=alpha):
                    with open(self.path, "wb") as f:
                        f.write(filtered_png(RGB, kind, alpha))
                    self.assertEqual(picture.read_png(self.path).rgb, RGB)

    def test_what_it_cannot_read_is_an_error(self):
        with open(self.path, "wb") as f:
            f.write(b"GIF89a")
        with self.assertRaisesRegex(ValueError, "not a PNG file"):
            picture.read_png(self.path)


if __name__ == "__main__":
    unittest.main()
