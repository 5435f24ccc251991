#!/usr/bin/env python3
"""Tests of wine_refcounts.py on excerpts of real Wine 8.0 traces (+d3d11,+dxgi)."""

import unittest

import wine_refcounts

# The end of a clean run of Vestrel, shortened: the program's releases, then the device.
CLEAN_END = """\
0024:trace:d3d11:d3d11_buffer_AddRef 020C1900 increasing refcount to 2.
0024:trace:d3d11:d3d11_buffer_Release 020C1900 decreasing refcount to 1.
0024:trace:dxgi:d3d11_swapchain_SetFullscreenState iface 00161F20, fullscreen 0, target 00000000.
0024:trace:d3d11:d3d11_rasterizer_state_Release 020C1810 decreasing refcount to 0.
0024:trace:dxgi:dxgi_device_Release 001473D0 decreasing refcount to 12.
0024:trace:d3d11:d3d11_buffer_Release 020C1900 decreasing refcount to 0.
0024:trace:dxgi:dxgi_device_Release 001473D0 decreasing refcount to 3.
0024:trace:dxgi:d3d11_swapchain_Release 00161F20 decreasing refcount to 0.
0024:trace:dxgi:dxgi_device_Release 001473D0 decreasing refcount to 0.
0024:trace:d3d11:d3d_device_inner_Release 001473F4 decreasing refcount to 0.
0024:trace:dxgi:dxgi_resource_inner_Release 0018C300 decreasing refcount to 0.
""".splitlines()


def without(lines, fragment):
    return [line for line in lines if fragment not in line]


class CheckTest(unittest.TestCase):
    def test_cases(self):
        swapchain_release = CLEAN_END[7]
        cases = [
            # (name, trace, windowed first required, passes, words of the description)
            ("clean end", CLEAN_END, True, True, "6 objects traced down to 0"),
            ("clean end, no full-screen check", CLEAN_END, False, True, "6 objects"),
            ("a buffer left with one reference",
             without(CLEAN_END, "d3d11_buffer_Release 020C1900 decreasing refcount to 0"), False, False,
             "still held at the end: d3d11_buffer 020C1900 (1)"),
            # What a WM_QUIT from outside did before: nothing released, the device kept.
            ("nothing released", CLEAN_END[:2], False, False, "the device never reached 0"),
            ("released in full screen", without(CLEAN_END, "SetFullscreenState"), True, False,
             "without going back to a window first"),
            ("windowed only after the release",
             without(CLEAN_END, "SetFullscreenState") + [CLEAN_END[2]], True, False,
             "without going back to a window first"),
            ("swap chain never released", without(CLEAN_END, swapchain_release), True, False,
             "never released"),
        ]
        for name, trace, windowed_first, passes, words in cases:
            with self.subTest(name):
                passed, text = wine_refcounts.check(trace, windowed_first)
                self.assertEqual(passed, passes, text)
                self.assertIn(words, text)


if __name__ == "__main__":
    unittest.main()
