#!/usr/bin/env python3
"""Presses an arrow key of Quorlen's for as many paints as asked, by Wine's relay trace of
the run (e2e/motion_trace.py: every paint's GetAsyncKeyState polls and their answers), and
prints how many paints saw it down and the distance the trace then gives.

  python3 e2e/key_press.py tap TRACE PID KEY
      A short press, one paint's step: KEY goes down, and as soon as the trace shows a paint
      that saw it down the program (process PID) is stopped, KEY goes up and the program goes
      on, so that the next paint sees it up. Exit code 0 when exactly one paint saw it down,
      1 when more did (the stop came late) or none within the time.
  python3 e2e/key_press.py hold TRACE KEY DISTANCE
      Holds KEY until the trace gives DISTANCE and LIMIT_PAINTS more paints have seen it
      down there (the limit holds), then lets it go. Exit code 1 when that takes longer
      than the time.
KEY is Up or Down, as xdotool names them; the window must have the keyboard focus. Prints
"PAINTS DISTANCE". Exit code 2 on a usage error or an unreadable trace.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

import motion_trace

KEYS = {"Up": motion_trace.VK_UP, "Down": motion_trace.VK_DOWN}

# Paints that must see a held key at the distance sought: the limit must hold them all.
LIMIT_PAINTS = 3
# Seconds a press may take in all: 72 paints from 14 to 86 take 1.1 s at one a tick; on
# two busy cores paints have come at a third of that rate.
TIMEOUT = 20
# Seconds between looks at the trace while the key is down: a paint comes every 15 ms,
# and the stop must come before the next one.
POLL = 0.0005
# Seconds after the release in which the paints that follow must see the key up: a
# few ticks.
SETTLE = 0.2


class Trace:
    """A growing trace read as it grows: the motion of all its complete lines so far."""

    def __init__(self, path):
        self.file = open(path, "rb")
        self.partial = b""
        self.motion = motion_trace.Motion()

    def read(self):
        data = self.partial + self.file.read()
        lines = data.split(b"\n")
        self.partial = lines.pop()
        return self.motion.read([line.decode("latin-1") for line in lines])

    def close(self):
        self.file.close()


class Keyboard:
    """The key as xdotool presses it on the display of DISPLAY (into the focused window)."""

    def down(self, key):
        subprocess.run(["xdotool", "keydown", key], check=True)

    def up(self, key):
        subprocess.run(["xdotool", "keyup", key], check=True)


class Process:
    """The program's process, stopped and let go on by signals."""

    def __init__(self, pid):
        self.pid = pid

    def stop(self):
        os.kill(self.pid, signal.SIGSTOP)

    def go_on(self):
        os.kill(self.pid, signal.SIGCONT)


def wait_for(trace, done, deadline):
    """Reads the trace until done(motion) holds, or until the deadline; whether it did."""
    while not done(trace.read()):
        if time.monotonic() > deadline:
            return False
        time.sleep(POLL)
    return True


def tap(path, key, keyboard, process, settle=SETTLE, timeout=TIMEOUT):
    """Presses key for one paint; (the paints that saw it down, the distance then)."""
    trace = Trace(path)
    vk = KEYS[key]
    before = trace.read().seen_down[vk]
    keyboard.down(key)
    try:
        wait_for(trace, lambda m: m.seen_down[vk] > before, time.monotonic() + timeout)
    finally:
        # Stopped first, so that no paint polls while the release is on its way: Wine
        # reads the key's X event at the program's next look at its messages.
        process.stop()
        try:
            keyboard.up(key)
        finally:
            process.go_on()
    time.sleep(settle)
    motion = trace.read()
    trace.close()
    return motion.seen_down[vk] - before, motion.distance


def hold(path, key, distance, keyboard, timeout=TIMEOUT):
    """Holds key until the trace gives distance and LIMIT_PAINTS more paints saw it down;
    (the paints that saw it down, the distance then), the paints None when that took
    longer than timeout."""
    trace = Trace(path)
    vk = KEYS[key]
    before = trace.read().seen_down[vk]
    reached = None

    def at_the_limit(motion):
        nonlocal reached
        if reached is None and motion.distance == distance:
            reached = motion.seen_down[vk]
        return reached is not None and motion.seen_down[vk] >= reached + LIMIT_PAINTS

    keyboard.down(key)
    try:
        done = wait_for(trace, at_the_limit, time.monotonic() + timeout)
    finally:
        keyboard.up(key)
    time.sleep(SETTLE)
    motion = trace.read()
    trace.close()
    return (motion.seen_down[vk] - before if done else None), motion.distance


def main(argv):
    parser = argparse.ArgumentParser(
        prog="key_press.py", description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__.split("\n\n", 1)[1])
    # Not required, so that an unknown option is named before a missing command.
    commands = parser.add_subparsers(dest="command")
    tap_command = commands.add_parser("tap", help="one paint's step")
    tap_command.add_argument("trace")
    tap_command.add_argument("pid", type=int)
    tap_command.add_argument("key", choices=sorted(KEYS))
    hold_command = commands.add_parser("hold", help="to a distance")
    hold_command.add_argument("trace")
    hold_command.add_argument("key", choices=sorted(KEYS))
    hold_command.add_argument("distance", type=float)
    args = parser.parse_args(argv[1:])
    if args.command is None:
        parser.error("a command is needed: tap or hold")
    try:
        if args.command == "tap":
            down, distance = tap(args.trace, args.key, Keyboard(), Process(args.pid))
            print(f"{down} {distance:g}")
            return 0 if down == 1 else 1
        down, distance = hold(args.trace, args.key, args.distance, Keyboard())
        print(f"{down if down is not None else 'timeout'} {distance:g}")
        return 0 if down is not None else 1
    except OSError as error:
        print(f"key_press.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
