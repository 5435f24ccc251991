#!/usr/bin/env python3
"""Judges and draws the resident-memory curves the soak writes (CSV: seconds,resident_kb).

Standard library only.

  python3 e2e/memory_curve.py judge CURVE.csv --warmup S --measured S --limit-kb K --max-rate R
      A run that reaches WARMUP + MEASURED seconds is judged on its growth after the warm-up:
      the highest sample of its last minute minus the highest of the minute after WARMUP,
      at most K kB. A shorter run is judged on its least-squares rate of growth from 20 s
      on, at most R kB/s. Prints what it saw; exit code 0 when within the limit, 1 when not.
  python3 e2e/memory_curve.py plot OUT.png WARMUP CURVE.csv [CURVE.csv ...]
      One line per curve (black, red, blue, ...) from 10 s on, on a grid of 60 s by 1 MiB,
      the warm-up marked by a grey vertical line; the scale is printed.
"""

import argparse
import sys

from picture import Picture, write_png

SHORT_RUN_START = 20  # seconds: a short run's rate is taken from here on (start-up is over)
PLOT_START = 10  # seconds: the plot leaves out the loading of Wine's libraries before it


def read_curve(path):
    """The samples as (seconds, kB) pairs; a header line and blank lines are skipped."""
    samples = []
    with open(path) as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) != 2:
                continue
            try:
                samples.append((float(fields[0]), int(fields[1])))
            except ValueError:
                continue
    return samples


WINDOW = 60  # seconds: the span whose highest sample stands for a stretch of the run


def highest_between(samples, start, end):
    values = [kb for t, kb in samples if start <= t < end]
    return max(values) if values else None


def slope(samples):
    """Least-squares growth in kB/s."""
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_kb = sum(kb for _, kb in samples) / n
    spread = sum((t - mean_t) ** 2 for t, _ in samples)
    return sum((t - mean_t) * (kb - mean_kb) for t, kb in samples) / spread


def judge(samples, warmup, measured, limit_kb, max_rate):
    """(passed, description) for one curve.

    Wine's resident memory swings by about 1 MiB from one sample to the next, so single
    samples are not compared: a long run compares the highest sample of the first minute
    after the warm-up with the highest of its last minute; a short run takes the
    least-squares rate of all its samples from SHORT_RUN_START on."""
    if len(samples) < 2:
        return False, "fewer than two samples"
    end = samples[-1][0]
    peak = max(kb for _, kb in samples)
    if end >= warmup + measured:
        first = highest_between(samples, warmup, warmup + WINDOW)
        last = highest_between(samples, end - WINDOW, end + 1)
        if first is None:
            return False, f"no sample between {warmup:.0f} s and {warmup + WINDOW:.0f} s"
        grown = last - first
        text = (f"highest {first} kB in the minute after the warm-up of {warmup:.0f} s, "
                f"highest {last} kB in the last minute (to {end:.0f} s), peak {peak} kB: "
                f"{grown} kB grown, limit {limit_kb}")
        return grown <= limit_kb, text
    later = [sample for sample in samples if sample[0] >= SHORT_RUN_START]
    if len(later) < 2:
        return False, f"fewer than two samples from {SHORT_RUN_START} s on (run of {end:.0f} s)"
    rate = slope(later)
    text = (f"{later[0][1]} kB at {later[0][0]:.0f} s, {later[-1][1]} kB at {end:.0f} s, peak {peak} kB: "
            f"{rate:.1f} kB/s, limit {max_rate:g} kB/s (a run shorter than the warm-up of "
            f"{warmup:.0f} s and {measured:.0f} s measured is judged on its rate, not its growth)")
    return rate <= max_rate, text


# ---- a small PNG plot ----

COLOURS = [(0, 0, 0), (200, 0, 0), (0, 0, 200), (0, 140, 0)]
GRID = (225, 225, 225)
WARMUP_MARK = (150, 150, 150)
WIDTH, HEIGHT, MARGIN = 640, 240, 10


def plot(curves, warmup):
    """Pixels (WIDTH x HEIGHT, RGB tuples) and a one-line description of the scale."""
    pixels = [(255, 255, 255)] * (WIDTH * HEIGHT)
    end = max(s[-1][0] for s in curves if s)
    low = min(kb for s in curves for _, kb in s)
    high = max(kb for s in curves for _, kb in s)
    mib_low = low // 1024
    mib_high = max(high // 1024 + 1, mib_low + 1)
    inner_w, inner_h = WIDTH - 2 * MARGIN, HEIGHT - 2 * MARGIN

    def x_of(seconds):
        return MARGIN + round(seconds / end * (inner_w - 1))

    def y_of(kb):
        share = (kb - mib_low * 1024) / ((mib_high - mib_low) * 1024)
        return MARGIN + inner_h - 1 - round(share * (inner_h - 1))

    def put(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            pixels[y * WIDTH + x] = colour

    for minute in range(0, int(end) + 1, 60):
        for y in range(MARGIN, HEIGHT - MARGIN):
            put(x_of(minute), y, GRID)
    for mib in range(mib_low, mib_high + 1):
        for x in range(MARGIN, WIDTH - MARGIN):
            put(x, y_of(mib * 1024), GRID)
    if 0 < warmup < end:
        for y in range(MARGIN, HEIGHT - MARGIN):
            put(x_of(warmup), y, WARMUP_MARK)
    for index, samples in enumerate(curves):
        colour = COLOURS[index % len(COLOURS)]
        for (t0, k0), (t1, k1) in zip(samples, samples[1:]):
            x0, y0, x1, y1 = x_of(t0), y_of(k0), x_of(t1), y_of(k1)
            steps = max(abs(x1 - x0), abs(y1 - y0), 1)
            for i in range(steps + 1):
                x = x0 + round((x1 - x0) * i / steps)
                y = y0 + round((y1 - y0) * i / steps)
                for dy in (0, 1):
                    put(x, y + dy, colour)
    scale = (f"{end:.0f} s wide, grid every 60 s and every MiB, from {mib_low} MiB to {mib_high} MiB; "
             f"warm-up mark at {warmup:.0f} s")
    return pixels, scale


def seconds(text):
    value = float(text)
    if not 0 <= value < float("inf"):
        raise argparse.ArgumentTypeError(f"not a time in seconds from 0: '{text}'")
    return value


def positive_number(text):
    value = float(text)
    if not 0 < value < float("inf"):
        raise argparse.ArgumentTypeError(f"not a positive number: '{text}'")
    return value


def positive_whole(text):
    if not text.isdigit() or int(text) == 0:
        raise argparse.ArgumentTypeError(f"not a positive whole number: '{text}'")
    return int(text)


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(prog="memory_curve.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    # Not required to argparse, so that an unknown option is named before a missing command.
    commands = parser.add_subparsers(dest="command", metavar="judge|plot")
    judge_command = commands.add_parser("judge", help="judges one curve")
    judge_command.add_argument("curve", metavar="CURVE.csv")
    judge_command.add_argument("--warmup", type=seconds, required=True, metavar="S")
    judge_command.add_argument("--measured", type=seconds, required=True, metavar="S")
    judge_command.add_argument("--limit-kb", type=positive_whole, required=True, metavar="K")
    judge_command.add_argument("--max-rate", type=positive_number, required=True, metavar="R")
    plot_command = commands.add_parser("plot", help="draws curves into a PNG file")
    plot_command.add_argument("out", metavar="OUT.png")
    plot_command.add_argument("warmup", metavar="WARMUP", type=seconds)
    plot_command.add_argument("curves", metavar="CURVE.csv", nargs="+")
    parsed = parser.parse_args(arguments)
    if parsed.command is None:
        parser.error("a command is needed: judge or plot")
    return parsed


def main(argv):
    args = parse_arguments(argv[1:])
    try:
        curves = [read_curve(path) for path in ([args.curve] if args.command == "judge" else args.curves)]
    except (ValueError, OSError) as error:
        print(f"memory_curve.py {args.command}: {error}", file=sys.stderr)
        return 2
    if args.command == "judge":
        passed, text = judge(curves[0], args.warmup, args.measured, args.limit_kb, args.max_rate)
        print(text)
        return 0 if passed else 1
    curves = [[s for s in curve if s[0] >= PLOT_START] for curve in curves]
    if any(len(c) < 2 for c in curves):
        print("memory_curve.py plot: a curve has fewer than two samples", file=sys.stderr)
        return 2
    pixels, scale = plot(curves, args.warmup)
    write_png(Picture(WIDTH, HEIGHT, bytes(v for pixel in pixels for v in pixel)), args.out)
    print(scale)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
