#!/usr/bin/env python3
"""Tests of memory_curve.py: the judgement of long and short runs and the PNG it writes.

  python3 -m unittest discover -s e2e -p 'test_*.py'
"""

import os
import struct
import tempfile
import unittest
import zlib

import memory_curve

# The soak's settings.
WARMUP, MEASURED, LIMIT_KB, MAX_RATE = 240, 240, 1024, 100


def curve(seconds, kb_at):
    """Samples every 10 s from 0 to `seconds`, kB given by kb_at(t)."""
    return [(float(t), int(kb_at(t))) for t in range(0, seconds + 1, 10)]


def swinging(t):
    """Wine's swing: every other sample about 1.1 MiB higher."""
    return 1150 if (t // 10) % 2 else 0


def judge(samples):
    return memory_curve.judge(samples, WARMUP, MEASURED, LIMIT_KB, MAX_RATE)


class JudgeTest(unittest.TestCase):
    def test_long_runs(self):
        # (name, run length, kB at t, passes)
        cases = [
            ("flat", 600, lambda t: 250000, True),
            # Vestrel with CSMT on: about 25 kB/s for 180 s, then flat.
            ("warm-up then flat", 600, lambda t: 250000 + 25 * min(t, 180), True),
            ("flat with Wine's swing", 600, lambda t: 250000 + swinging(t), True),
            ("a step of 1 MiB after the warm-up", 600, lambda t: 250000 + (1024 if t > 400 else 0), True),
            ("a step just over 1 MiB", 600, lambda t: 250000 + (1025 if t > 400 else 0), False),
            ("a slow leak of 5 kB/s", 600, lambda t: 250000 + 5 * t, False),
            ("still warming up past the warm-up", 600, lambda t: 250000 + 25 * min(t, 400), False),
            ("a leak of 10 kB/s, just long enough to judge", 480, lambda t: 250000 + 10 * t, False),
        ]
        for name, seconds, kb_at, passes in cases:
            with self.subTest(name):
                passed, text = judge(curve(seconds, kb_at))
                self.assertEqual(passed, passes, text)
                self.assertIn("grown", text)

    def test_short_runs_are_judged_on_their_rate(self):
        cases = [
            ("Wine's warm-up", 60, lambda t: 250000 + 25 * t, True),
            ("Wine's warm-up with its swing", 60, lambda t: 250000 + 25 * t + swinging(t), True),
            # One leaked object of about 2 kB per frame, 66 frames a second.
            ("a leak per frame", 60, lambda t: 250000 + 130 * t, False),
            # The start-up before 20 s is not counted.
            ("a big start then flat", 60, lambda t: 200000 if t < 20 else 250000, True),
        ]
        for name, seconds, kb_at, passes in cases:
            with self.subTest(name):
                passed, text = judge(curve(seconds, kb_at))
                self.assertEqual(passed, passes, text)
                self.assertIn("kB/s", text)

    def test_too_few_samples_fail(self):
        for samples in ([], [(5.0, 1000)], [(5.0, 1000), (15.0, 1000), (25.0, 1000)]):
            with self.subTest(samples=samples):
                self.assertFalse(judge(samples)[0])

    def test_reads_the_soaks_csv(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "memory.csv")
            with open(path, "w") as f:
                f.write("seconds,resident_kb\n1.27,180840\n10.01,251296\n\n20.01,251924\n")
            self.assertEqual(memory_curve.read_curve(path), [(1.27, 180840), (10.01, 251296), (20.01, 251924)])


class PlotTest(unittest.TestCase):
    def test_writes_a_png_with_the_curves_in_their_colours(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, kb_at in (("a", lambda t: 250000 + 25 * min(t, 180)), ("b", lambda t: 256000)):
                path = os.path.join(folder, name + ".csv")
                with open(path, "w") as f:
                    f.writelines(f"{t},{kb}\n" for t, kb in curve(600, kb_at))
                paths.append(path)
            out = os.path.join(folder, "plot.png")
            self.assertEqual(memory_curve.main(["memory_curve.py", "plot", out, "240"] + paths), 0)
            with open(out, "rb") as f:
                data = f.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        self.assertEqual((width, height), (memory_curve.WIDTH, memory_curve.HEIGHT))
        # Decode the one IDAT chunk: rows of a filter byte and RGB pixels.
        length = struct.unpack(">I", data[33:37])[0]
        self.assertEqual(data[37:41], b"IDAT")
        rows = zlib.decompress(data[41:41 + length])
        stride = 1 + 3 * width
        pixels = [tuple(rows[y * stride + 1 + 3 * x:y * stride + 4 + 3 * x]) for y in range(height)
                  for x in range(width)]
        black, red = memory_curve.COLOURS[0], memory_curve.COLOURS[1]
        self.assertGreater(pixels.count(black), width)
        self.assertGreater(pixels.count(red), width)
        # The flat second curve is one row (two pixels thick) of red from end to end.
        red_rows = {i // width for i, p in enumerate(pixels) if p == red}
        self.assertLessEqual(len(red_rows), 2)


if __name__ == "__main__":
    unittest.main()
