#!/usr/bin/env python3
"""Reads a Wine trace of a whole run (WINEDEBUG=+d3d11,+dxgi) and checks that every
Direct3D and DXGI object was given back: Wine traces each reference count as it changes.

Standard library only.

  python3 e2e/wine_refcounts.py TRACE [--windowed-first]
      Passes when the device itself reached a count of 0 and no object's last traced count
      is above 0. With --windowed-first the swap chain must also have been switched back to
      a window (SetFullscreenState with fullscreen 0) before its last release.
      Prints what it found; exit code 0 when all holds, 1 when not, 2 on a usage error.
"""

import argparse
import re
import sys

# 0024:trace:d3d11:d3d11_buffer_Release 020C1900 decreasing refcount to 0.
COUNT = re.compile(r":trace:(?:d3d11|dxgi):(\w+?)_(?:inner_)?(?:AddRef|Release) (\w+) "
                   r"(?:in|de)creasing refcount to (\d+)")
WINDOWED = re.compile(r":trace:dxgi:\w*swapchain_SetFullscreenState iface \w+, fullscreen 0,")
DEVICE_KINDS = ("d3d_device",)
SWAPCHAIN_KINDS = ("d3d11_swapchain",)


def read_counts(lines):
    """Last count of each object (kind, address), in order of first appearance, and the line
    numbers of the swap chain's switches back to a window and of its last releases."""
    last = {}
    windowed, swapchain_gone = [], []
    for number, line in enumerate(lines):
        if WINDOWED.search(line):
            windowed.append(number)
            continue
        match = COUNT.search(line)
        if match:
            kind, address, count = match.group(1), match.group(2), int(match.group(3))
            last[(kind, address)] = count
            if kind in SWAPCHAIN_KINDS and count == 0:
                swapchain_gone.append(number)
    return last, windowed, swapchain_gone


def check(lines, windowed_first):
    """(passed, description)."""
    last, windowed, swapchain_gone = read_counts(lines)
    problems = []
    held = [f"{kind} {address} ({count})" for (kind, address), count in last.items() if count > 0]
    if held:
        problems.append("still held at the end: " + ", ".join(held))
    if not any(kind in DEVICE_KINDS and count == 0 for (kind, _), count in last.items()):
        problems.append("the device never reached 0")
    if windowed_first:
        if not swapchain_gone:
            problems.append("the swap chain was never released")
        elif not any(w < swapchain_gone[-1] for w in windowed):
            problems.append("the swap chain was released without going back to a window first")
    released = sum(1 for count in last.values() if count == 0)
    summary = f"{released} objects traced down to 0"
    if windowed_first and not problems:
        summary += ", the swap chain switched back to a window before its last release"
    if problems:
        return False, summary + "; " + "; ".join(problems)
    return True, summary


def main(argv):
    parser = argparse.ArgumentParser(prog="wine_refcounts.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("trace", metavar="TRACE")
    parser.add_argument("--windowed-first", action="store_true",
                        help="the swap chain must be switched back to a window before its last release")
    args = parser.parse_args(argv[1:])
    try:
        with open(args.trace, errors="replace") as f:
            lines = f.readlines()
    except OSError as error:
        print(f"wine_refcounts.py: {error}", file=sys.stderr)
        return 2
    passed, text = check(lines, args.windowed_first)
    print(text)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
