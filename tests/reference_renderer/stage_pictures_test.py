#!/usr/bin/python3
"""Tests of what stage_pictures.py computes before it draws (Debian's python3, for matplotlib).

    tests/reference_renderer/stage_pictures_test.py
"""

import argparse
import importlib
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
# Imported once the tests run, not before the command line is read: stage_pictures starts
# matplotlib, which writes its font cache.
np = stage_pictures = None


def setUpModule():
    global np, stage_pictures
    np = importlib.import_module("numpy")
    stage_pictures = importlib.import_module("stage_pictures")


class StagePicturesTest(unittest.TestCase):
    def test_depths_are_grey_from_dark_near_to_light_far_and_the_clear_value_white(self):
        depth = np.array([[0.97, 0.95, 1.0], [0.96, 0.95, 1.0]], np.float32)
        grey, near, far = stage_pictures.depth_greys(depth)
        self.assertEqual((near, far), (float(np.float32(0.95)), float(np.float32(0.97))))
        self.assertEqual(grey.tolist(), [[stage_pictures.FAR_GREY, stage_pictures.NEAR_GREY, 255],
                                         [100, stage_pictures.NEAR_GREY, 255]])
        self.assertLess(stage_pictures.FAR_GREY, 255, "the farthest depth must not look like the clear value")

    def test_a_cube_has_twelve_edges_each_between_corners_one_coordinate_apart(self):
        model = np.array([[x, y, z] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], float)
        edges = stage_pictures.cube_edges(model, model)
        self.assertEqual(len(edges), 12)
        for a, b in edges:
            self.assertEqual(np.sum(a != b), 1, (a, b))

    def test_the_outline_keeps_the_outer_corners_in_order_and_drops_inner_and_edge_points(self):
        # A square's corners, its centre and the middle of its bottom edge, in no order; and
        # the corners of two overlapping squares, whose outline is a hexagon.
        cases = [
            ([(2, 2), (0, 0), (1, 1), (2, 0), (0, 2), (1, 0)], [(0, 0), (2, 0), (2, 2), (0, 2)]),
            ([(0, 0), (2, 0), (2, 2), (0, 2), (1, 1), (3, 1), (3, 3), (1, 3)],
             [(0, 0), (2, 0), (3, 1), (3, 3), (1, 3), (0, 2)]),
        ]
        for points, outline in cases:
            with self.subTest(points=points):
                self.assertEqual(stage_pictures.convex_hull(np.array(points, float)), outline)

    def test_tick_counts_are_one_or_a_range(self):
        cases = [("91", (91, 91)), ("0:300", (0, 300))]
        for text, expected in cases:
            self.assertEqual(stage_pictures.tick_range(text), expected, text)
        for text in ("", "-1", "3:", "a:b"):
            with self.assertRaises(argparse.ArgumentTypeError, msg=text):
                stage_pictures.tick_range(text)


if __name__ == "__main__":
    unittest.main()
