#!/usr/bin/env python3
"""Reads Wine's relay trace of a run of Vestrel or Quorlen and says what drove its motion:
the period given to SetTimer, the timer ticks delivered (one InvalidateRect each) and, for
Quorlen, the camera distance the arrow keys reached (the keys as each paint saw them through
GetAsyncKeyState). The run is started with WINEDEBUG=+relay and the registry value
HKCU\\Software\\Wine\\Debug RelayInclude = RELAY_INCLUDE, so that only these calls are traced.

Standard library only.

  python3 e2e/motion_trace.py include
      Prints RELAY_INCLUDE, the value for the registry.
  python3 e2e/motion_trace.py timer TRACE
      Passes when the program started exactly one frame timer (identifier 2001) with the
      period of 15 ms and no callback procedure, and every paint validated the whole client
      area (ValidateRect with no rectangle: else WM_PAINT, which comes before WM_TIMER,
      would follow at once and starve the ticks). Exit code 0 when so, 1 when not.
  python3 e2e/motion_trace.py frame TRACE BEFORE AFTER
      For a screenshot taken while the trace grew from BEFORE to AFTER bytes: prints
      "FROM:TO DISTANCE", the tick counts the captured frame may show and the camera
      distance of its paint (25 for Vestrel). Exit code 1 when the trace holds no tick.
Exit code 2 on a usage error or an unreadable trace.
"""

import argparse
import re
import sys

RELAY_INCLUDE = "user32.SetTimer;user32.InvalidateRect;user32.ValidateRect;user32.GetAsyncKeyState"

FRAME_TIMER_ID = 0x7D1
TIMER_PERIOD_MS = 15

# The frame a screenshot shows was painted after at most this many ticks fewer than the
# trace held when the screenshot began: the paint of the last tick may not have run yet
# (1), and Present may return with up to 3 frames queued ahead of the one on the screen
# (DXGI's default maximum frame latency, which neither program changes).
FRAMES_IN_FLIGHT = 4

START_DISTANCE = 25.0
NEAREST, FARTHEST = 14.0, 86.0
VK_UP, VK_DOWN = 0x26, 0x28

CALL = re.compile(r"^\w+:Call user32\.(\w+)\(([^)]*)\)")
RET = re.compile(r"^\w+:Ret  user32\.(\w+)\(\) retval=(\w+)")


def timer_calls(lines):
    """The arguments (window, identifier, period, procedure) of every SetTimer call."""
    calls = []
    for line in lines:
        m = CALL.match(line)
        if m and m.group(1) == "SetTimer":
            calls.append([int(a, 16) for a in m.group(2).split(",")])
    return calls


def check_timer(lines):
    validations = [m.group(2).split(",") for m in map(CALL.match, lines) if m and m.group(1) == "ValidateRect"]
    partial = [v for v in validations if len(v) != 2 or int(v[1], 16) != 0]
    if partial:
        return False, f"{len(partial)} of {len(validations)} ValidateRect calls with a rectangle, not the whole client area"
    calls = timer_calls(lines)
    frame_timers = [c for c in calls if len(c) == 4 and c[1] == FRAME_TIMER_ID]
    if len(frame_timers) != 1:
        return False, f"{len(frame_timers)} SetTimer calls for timer {FRAME_TIMER_ID} (of {len(calls)} in all), expected 1"
    _, _, period, procedure = frame_timers[0]
    text = f"SetTimer(window, {FRAME_TIMER_ID}, {period} ms, procedure {procedure:#x}); {len(validations)} paints validated it all"
    if period != TIMER_PERIOD_MS or procedure != 0:
        return False, f"{text}: expected a period of {TIMER_PERIOD_MS} ms and no procedure"
    return True, text


class Motion:
    """What the trace's lines, read in order (in as many pieces as they come), say of the
    motion: the ticks delivered, the camera distance as each paint's key polls move it
    (Down first, then Up, one unit each, never past 14 or 86) and, for each key, the
    polls that found it down."""

    def __init__(self):
        self.ticks, self.distance, self.asked = 0, START_DISTANCE, None
        self.seen_down = {VK_UP: 0, VK_DOWN: 0}

    def read(self, lines):
        for line in lines:
            m = CALL.match(line)
            if m:
                if m.group(1) == "InvalidateRect":
                    self.ticks += 1
                elif m.group(1) == "GetAsyncKeyState":
                    self.asked = int(m.group(2), 16)
                continue
            m = RET.match(line)
            if m and m.group(1) == "GetAsyncKeyState" and self.asked is not None:
                down = int(m.group(2), 16) & 0x8000
                if down and self.asked in self.seen_down:
                    self.seen_down[self.asked] += 1
                if down and self.asked == VK_DOWN and self.distance > NEAREST:
                    self.distance -= 1
                elif down and self.asked == VK_UP and self.distance < FARTHEST:
                    self.distance += 1
                self.asked = None
        return self


def motion(lines):
    """Ticks delivered and the camera distance after the last paint."""
    m = Motion().read(lines)
    return m.ticks, m.distance


def complete_lines(data, end):
    """The whole lines of the first end bytes."""
    return data[:end].decode("latin-1").split("\n")[:-1] if end > 0 else []


def frame_window(data, before, after):
    ticks_before, _ = motion(complete_lines(data, before))
    ticks_after, distance = motion(complete_lines(data, after))
    return max(ticks_before - FRAMES_IN_FLIGHT, 0), ticks_after, distance


def byte_count(text):
    """A trace's length in bytes: a whole number from 0."""
    if not text.isdigit():
        raise argparse.ArgumentTypeError(f"not a byte count: '{text}'")
    return int(text)


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(prog="motion_trace.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    # Not required to argparse, so that an unknown option is named before a missing command.
    commands = parser.add_subparsers(dest="command", metavar="include|timer|frame")
    commands.add_parser("include", help="prints RELAY_INCLUDE")
    timer = commands.add_parser("timer", help="judges the frame timer and the paints' ValidateRect")
    timer.add_argument("trace", metavar="TRACE")
    frame = commands.add_parser("frame", help="the tick counts and distance of a screenshot's frame")
    frame.add_argument("trace", metavar="TRACE")
    frame.add_argument("before", metavar="BEFORE", type=byte_count)
    frame.add_argument("after", metavar="AFTER", type=byte_count)
    parsed = parser.parse_args(arguments)
    if parsed.command is None:
        parser.error("a command is needed: include, timer or frame")
    return parsed


def main(argv):
    args = parse_arguments(argv[1:])
    if args.command == "include":
        print(RELAY_INCLUDE)
        return 0
    try:
        with open(args.trace, "rb") as f:
            data = f.read()
    except OSError as error:
        print(f"motion_trace.py: {error}", file=sys.stderr)
        return 2
    if args.command == "timer":
        passed, text = check_timer(data.decode("latin-1").split("\n"))
        print(text)
        return 0 if passed else 1
    low, high, distance = frame_window(data, args.before, args.after)
    if high == 0:
        print(f"{args.trace}: no tick in the trace (no WM_TIMER came, or the run was not traced)")
        return 1
    print(f"{low}:{high} {distance:g}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
