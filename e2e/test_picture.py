"""The scene check of picture.py on small fixtures: what Direct3D's rules allow passes
(a sliver's colour carried past its face's gradient end on an edge between two faces, a
level of UNORM rounding), what they do not allow fails (a foreign colour inside a face or
on an edge, a carried-past colour inside a face)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture

GREY_TOP = (204, 204, 204)
GREEN = (85, 212, 85)         # the back face's gradient at t = 2/3
CARRIED = (132, 255, 132)     # its light green (127.5, 255, 127.5) carried 3.5 % past the end
CLEAR = picture.CLEAR_COLOUR
FOREIGN = (255, 0, 255)


def fixture(width=9, height=7, split=4, paint=()):
    """Grey top face left of column split, the green back face from it on; then each
    (x, y, colour) of paint."""
    pixels = [[GREY_TOP if x < split else GREEN for x in range(width)] for _ in range(height)]
    for x, y, colour in paint:
        pixels[y][x] = colour
    return picture.Picture(width, height, bytes(c for row in pixels for p in row for c in p))


def block(x0, y0, size, colour):
    return [(x, y, colour) for y in range(y0, y0 + size) for x in range(x0, x0 + size)]


class SceneJudgement(unittest.TestCase):
    CASES = [
        # name, paint, passes
        ("faces only", [], True),
        ("the sliver pixel on the edge between the grey top and the green back face",
         [(4, 3, CARRIED)], True),
        ("the same colour inside the green face", [(7, 3, CARRIED)], False),
        ("a 3 x 3 block of the carried colour across the edge", block(3, 2, 3, CARRIED), False),
        ("a foreign colour on the edge", [(4, 3, FOREIGN)], False),
        ("a 2 x 2 block of a foreign colour inside the green face", block(6, 2, 2, FOREIGN), False),
        ("the green face's dark end carried past, on the edge", [(4, 3, (0, 120, 0))], True),
        ("one level of rounding inside the face", [(7, 3, (85, 213, 85))], True),
        ("three levels off the gradient inside the face", [(7, 3, (85, 215, 85))], False),
        ("a grey one level off inside the grey face", [(1, 3, (205, 204, 204))], False),
        ("the clear colour one level off inside the clear region (whole picture clear but a face)",
         [(x, y, CLEAR) for y in range(7) for x in range(4)] + [(1, 3, (102, 102, 254))], False),
        ("the carried colour on the window's edge, beside both faces", [(4, 0, CARRIED)], True),
        ("the carried colour on the window's edge, beside one face", [(8, 0, CARRIED)], False),
    ]

    def test_cases(self):
        for name, paint, passes in self.CASES:
            with self.subTest(name):
                unexplained = picture.unexplained_pixels(fixture(paint=paint))
                self.assertEqual(not unexplained, passes, f"{name}: unexplained {unexplained}")

    def test_scene_reports_the_unexplained_pixels(self):
        problems, _ = picture.check_scene(fixture(paint=[(7, 3, CARRIED)]), False, False)
        self.assertTrue(any("(132, 255, 132) x1" in p for p in problems), problems)


class GradientRange(unittest.TestCase):
    def test_the_carried_colour_lies_past_the_upper_end(self):
        upper, lower = picture.SIDE_SHADINGS[2]
        low, high = picture.gradient_range(CARRIED, [255 * c for c in lower], [255 * c for c in upper])
        self.assertGreater(low, 1.0)
        self.assertLess(high, 1.0 + picture.CARRY_PAST_SPANS)

    def test_every_side_face_colour_at_its_ends_is_on_the_palette(self):
        for upper, lower in picture.SIDE_SHADINGS:
            for end in (upper, lower):
                colour = tuple(round(255 * c) for c in end)
                self.assertIsNotNone(picture.region_of(colour), colour)


if __name__ == "__main__":
    unittest.main()
