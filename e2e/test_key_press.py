#!/usr/bin/env python3
"""Tests of key_press.py against a stand-in program: a trace that grows with paints whose
key polls answer as the stand-in keyboard is, as Wine's relay trace does. The program paints
once whenever key_press waits (in place of its sleep, on a clock of its own), so that every
run is the same, however busy the machine."""

import os
import tempfile
import unittest
from unittest import mock

import key_press
from test_motion_trace import START, paint


class Program:
    """Paints once at every wait while it is not stopped; each paint sees the keys as they
    are then. A stop comes `late` paints after it is asked for, as on a busy machine the
    program may paint on before the signal reaches it."""

    def __init__(self, path, late=0, painting=True):
        self.path, self.late, self.painting = path, late, painting
        self.keys = set()
        self.stopped = False
        self.clock = 0.0
        self.log = []
        with open(path, "w") as f:
            f.write(START)

    def paint(self):
        with open(self.path, "a") as f:
            f.write(paint(down=0x8000 if "Down" in self.keys else 0, up=0x8000 if "Up" in self.keys else 0))

    # key_press's time.
    def sleep(self, seconds):
        self.clock += seconds
        if self.painting and not self.stopped:
            self.paint()

    def monotonic(self):
        return self.clock

    # The keyboard and the process, as key_press drives them.
    def down(self, key):
        self.log.append(f"down {key}")
        self.keys.add(key)

    def up(self, key):
        self.log.append(f"up {key}")
        self.keys.discard(key)

    def stop(self):
        self.log.append("stop")
        for _ in range(self.late):
            self.paint()
        self.stopped = True

    def go_on(self):
        self.log.append("go on")
        self.stopped = False


class KeyPressTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.trace = os.path.join(self.folder.name, "wine.log")

    def tearDown(self):
        self.folder.cleanup()

    def program(self, **options):
        program = Program(self.trace, **options)
        patch = mock.patch.object(key_press, "time", program)
        patch.start()
        self.addCleanup(patch.stop)
        return program

    def test_a_tap_is_seen_by_one_paint_when_the_stop_comes_in_time(self):
        program = self.program()
        for key, distance in (("Up", 26), ("Down", 25), ("Down", 24)):
            self.assertEqual(key_press.tap(self.trace, key, program, program, settle=0.05), (1, distance))
        # The release happens while the program is stopped, every time.
        self.assertEqual(program.log, ["down Up", "stop", "up Up", "go on", "down Down", "stop", "up Down", "go on"] +
                         ["down Down", "stop", "up Down", "go on"])

    def test_a_tap_tells_when_more_paints_saw_it(self):
        program = self.program(late=2)
        self.assertEqual(key_press.tap(self.trace, "Up", program, program, settle=0.05), (3, 28))

    def test_a_tap_no_paint_saw_lets_the_key_go_and_says_so(self):
        program = self.program(painting=False)
        self.assertEqual(key_press.tap(self.trace, "Down", program, program, settle=0, timeout=1), (0, 25))
        self.assertEqual(program.log, ["down Down", "stop", "up Down", "go on"])

    def test_a_hold_reaches_each_end_of_the_range_and_stays(self):
        program = self.program()
        down, distance = key_press.hold(self.trace, "Down", 14, program)
        # 11 paints to 14, then the limit holds for LIMIT_PAINTS more (and the paints before
        # the release was seen).
        self.assertEqual(distance, 14)
        self.assertGreaterEqual(down, 11 + key_press.LIMIT_PAINTS)
        down, distance = key_press.hold(self.trace, "Up", 86, program)
        self.assertEqual(distance, 86)
        self.assertGreaterEqual(down, 72 + key_press.LIMIT_PAINTS)

    def test_a_hold_that_never_gets_there_ends_at_the_timeout_with_the_key_up(self):
        program = self.program()
        self.assertEqual(key_press.hold(self.trace, "Down", 13, program, timeout=1), (None, 14))
        self.assertEqual(program.log, ["down Down", "up Down"])


if __name__ == "__main__":
    unittest.main()
