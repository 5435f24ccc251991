#!/usr/bin/env python3
"""Reads a Wine trace of a whole run on DXVK (WINEDEBUG=+vulkan) and checks that DXVK
destroyed every Vulkan instance, device, surface and swap chain it created.

DXVK has no reference-count trace of its own, but it destroys its Vulkan device only
when the Direct3D 11 device's last reference goes, and every view, buffer, shader and
state keeps the device alive while the program holds it; the swap chain and its surface
go with the IDXGISwapChain, the instance with the last DXGI factory and adapter. So a
Vulkan object left at the end is a Direct3D or DXGI object the program did not release.
Wine traces each call into the Vulkan driver, with its arguments: a create call names no
handle (it returns one), a destroy call names the handle, which may be null (a no-op).

Standard library only.

  python3 e2e/vulkan_teardown.py TRACE
      Prints what was created and destroyed; exit code 0 when everything created was
      destroyed and a device was made at all, 1 when not, 2 on a usage error.
"""

import argparse
import re
import sys

# 0024:trace:vulkan:thunk32_vkDestroySwapchainKHR 0xf60570, 0x7d67a580, 0
CALL = re.compile(r":trace:vulkan:thunk\d*_vk(Create|Destroy)(Instance|Device|Win32SurfaceKHR|SurfaceKHR|"
                  r"SwapchainKHR) (.*)$")
# The kinds as reported, and the argument of each destroy call that holds the handle.
KINDS = {
    "Instance": ("instance", 0),
    "Device": ("device", 0),
    "Win32SurfaceKHR": ("surface", None),
    "SurfaceKHR": ("surface", 1),
    "SwapchainKHR": ("swap chain", 1),
}
ORDER = ("instance", "device", "surface", "swap chain")


def is_null(argument):
    try:
        return int(argument, 16) == 0
    except ValueError:
        return False


def count(lines):
    """{kind: [created, destroyed]}, null destroys left out."""
    counts = {kind: [0, 0] for kind in ORDER}
    for line in lines:
        match = CALL.search(line.rstrip("\n"))
        if not match:
            continue
        action, vulkan_kind, arguments = match.groups()
        kind, handle_argument = KINDS[vulkan_kind]
        if action == "Create":
            counts[kind][0] += 1
            continue
        arguments = [a.strip() for a in arguments.split(",")]
        if handle_argument is not None and handle_argument < len(arguments) and not is_null(
                arguments[handle_argument]):
            counts[kind][1] += 1
    return counts


def check(lines):
    """(passed, description)."""
    counts = count(lines)
    summary = "Vulkan objects destroyed of those created: " + ", ".join(
        f"{kind} {destroyed}/{created}" for kind, (created, destroyed) in counts.items())
    problems = []
    if counts["device"][0] == 0:
        problems.append("no Vulkan device was ever created (is this DXVK, and was +vulkan traced?)")
    left = [kind for kind, (created, destroyed) in counts.items() if destroyed < created]
    if left:
        problems.append("left at the end: " + ", ".join(left))
    if problems:
        return False, summary + "; " + "; ".join(problems)
    return True, summary


def main(argv):
    parser = argparse.ArgumentParser(prog="vulkan_teardown.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("trace", metavar="TRACE")
    args = parser.parse_args(argv[1:])
    try:
        with open(args.trace, errors="replace") as f:
            lines = f.readlines()
    except OSError as error:
        print(f"vulkan_teardown.py: {error}", file=sys.stderr)
        return 2
    passed, text = check(lines)
    print(text)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
