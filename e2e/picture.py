#!/usr/bin/env python3
"""Reads screenshots taken with `xwd -root -silent` and checks what the cube programs drew.

Standard library only. Every command takes a rectangle X,Y,W,H of the screen (the window's
client area, or the whole window) and works on that part of the picture.

  python3 e2e/picture.py save SHOT.xwd RECT OUT.png       the rectangle as a PNG file (a binary PPM
                                               file when OUT ends in .ppm)
  picture.py scene SHOT.xwd RECT [--centre] [--clear-border]
                                               every pixel is the clear colour or a colour a
                                               cube face can produce; prints the coverage
  picture.py differ A.xwd B.xwd RECT           the two pictures differ in that rectangle
  picture.py blank SHOT.xwd RECT               one colour only, white, no clear colour
  picture.py stop-icon SHOT.xwd RECT           the red of the stop icon (MB_ICONERROR) is there

read_png reads back what write_png writes (and other 8-bit RGB or RGBA PNG files), for
checks of pictures kept as PNG.
"""

import argparse
import os
import re
import struct
import sys
import zlib
from collections import Counter

CLEAR_COLOUR = (102, 102, 255)
WHITE = (255, 255, 255)

# Upper and lower edge colours of the four side faces, shaded vertically between them.
# The top and bottom faces are flat greys 0.8 and 0.2.
SIDE_SHADINGS = [
    ((1.0, 1.0, 0.5), (0.5, 0.5, 0.0)),
    ((1.0, 0.5, 0.0), (0.5, 0.0, 0.0)),
    ((0.5, 1.0, 0.5), (0.0, 0.5, 0.0)),
    ((0.5, 0.5, 1.0), (0.0, 0.0, 0.5)),
]
GREYS = [(204, 204, 204), (51, 51, 51)]

# What Direct3D's rules let a correct frame hold, pixel by pixel (no blending, no
# multisampling, one colour target of 8-bit UNORM):
# - A face's colour at a pixel centre interpolates its vertices' colours: a side face's is
#   lower + t (upper - lower) with 0 <= t <= 1, a top or bottom face's its grey.
# - The UNORM conversion saturates to [0, 1] and then stores 255 c with a tolerance of
#   0.6 ULP (D3D's FLOAT32_TO_INTEGER_TOLERANCE_IN_ULP), one ULP being one level here: a
#   stored channel lies within UNORM_ALLOWANCE of the exact value. The clear colour (0.4,
#   0.4, 1.0) and the greys are exact levels, so they are matched exactly.
# - On a triangle edge a pixel shows whichever triangle covers its centre: another face's
#   colour, or the clear colour, both of the palette. Only a sliver, a face seen nearly
#   edge-on, can give a colour off the palette: coverage is decided on vertex positions
#   snapped to 1/256 pixel, while a rasteriser may interpolate from the unsnapped ones, so a
#   covered centre may lie up to 1/512 pixel per axis outside the triangle it is
#   interpolated on, and the colour is carried past the gradient's end by that distance
#   times the gradient. A face of projected height h pixels has a gradient of 127.5 / h
#   levels a pixel, and h has no lower bound on a sliver, so the carry is bounded only by
#   the saturation: CARRY_PAST_SPANS spans past either end of a side face's gradient, where
#   every channel has saturated. Such a pixel is accepted only on an edge between two
#   differently coloured regions (its eight neighbours show at least two of the clear
#   colour, a grey and a side face's gradient), never inside a face. Neighbours outside the
#   picture (the window's edge, where the viewport ends and nothing is blended) do not count.
# Every accepted pixel is explained on its own, so no share or count of pixels is allowed
# beyond these rules.
UNORM_ALLOWANCE = 0.6
CARRY_PAST_SPANS = 1.0

# Wine's stop icon is a red disc of about 450 strong red pixels; the warning and
# information icons have none.
MIN_STOP_ICON_PIXELS = 100

# Two frames of a moving picture differ in far more pixels than this.
MIN_CHANGED_PIXELS = 500


class Picture:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # bytes, 3 per pixel, row after row

    def crop(self, x, y, w, h):
        # A maximised window reaches past the screen's edges: keep the part on the screen.
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, self.width), min(y + h, self.height)
        if x1 <= x0 or y1 <= y0:
            raise ValueError(f"rectangle {x},{y},{w},{h} outside the {self.width}x{self.height} picture")
        x, y, w, h = x0, y0, x1 - x0, y1 - y0
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]
        return Picture(w, h, b"".join(rows))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def pixel_bytes(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i:i + 3]

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def colour_counts(self):
        data = self.rgb
        return Counter(data[i:i + 3] for i in range(0, len(data), 3))


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, _visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, ncolors) = header[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: unsupported XWD (version {version}, format {pixmap_format}, "
                         f"{bits_per_pixel} bits per pixel, depth {depth})")
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in (red_mask, green_mask, blue_mask)]
    endian = "little" if byte_order == 0 else "big"
    # Byte-aligned channels (the usual TrueColor layouts) are copied with slices.
    lanes = None
    if all(mask == 0xFF << shift and shift % 8 == 0 for mask, shift in shifts):
        lanes = [shift // 8 if endian == "little" else step - 1 - shift // 8 for _, shift in shifts]
    out = bytearray(width * height * 3)
    o = 0
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if lanes is not None:
            for c, lane in enumerate(lanes):
                out[o + c:o + width * 3:3] = line[lane::step]
        else:
            for x in range(width):
                value = int.from_bytes(line[x * step:(x + 1) * step], endian)
                for c, (mask, shift) in enumerate(shifts):
                    out[o + x * 3 + c] = (value & mask) >> shift
        o += width * 3
    return Picture(width, height, bytes(out))


def write_ppm(picture, path):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (picture.width, picture.height))
        f.write(picture.rgb)


def write_png(picture, path):
    raw = b"".join(b"\x00" + picture.row(y) for y in range(picture.height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit RGB or RGBA, non-interlaced PNG file as a Picture (alpha dropped)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    position, header, compressed = 8, None, []
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, non-interlaced PNG files are read "
                         f"(depth {depth}, colour type {colour_type}, interlace {interlace})")
    step = 3 if colour_type == 2 else 4
    raw = zlib.decompress(b"".join(compressed))
    stride = width * step
    previous = bytearray(stride)
    out = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride if kind != 0 else 0):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            up_left = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - up_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
                nearest = (left, up, up_left)[distances.index(min(distances))]
                line[i] = (line[i] + nearest) & 0xFF
            else:
                raise ValueError(f"{path}: row {y} has the unknown filter {kind}")
        previous = line
        out += line if step == 3 else b"".join(line[i:i + 3] for i in range(0, stride, 4))
    return Picture(width, height, bytes(out))


def stop_icon_pixels(picture):
    """The strong red pixels of the picture: the stop icon's disc."""
    counts = picture.colour_counts()
    return sum(n for c, n in counts.items() if c[0] >= 180 and c[1] <= 90 and c[2] <= 90)


def is_plain_white(picture):
    """One colour only, white: the class's background brush and nothing drawn."""
    counts = picture.colour_counts()
    return len(counts) == 1 and tuple(next(iter(counts))) == WHITE


def is_clear(colour):
    return tuple(colour) == CLEAR_COLOUR


def gradient_range(colour, lower, upper):
    """The interval of t for which every channel of colour lies within UNORM_ALLOWANCE of
    lower + t (upper - lower), saturated to [0, 255]; None when there is none."""
    low, high = -float("inf"), float("inf")
    for c, lo, up in zip(colour, lower, upper):
        span = up - lo
        if span == 0:
            if abs(min(255.0, max(0.0, lo)) - c) > UNORM_ALLOWANCE:
                return None
            continue
        # The saturated channel grows with t: below c - a until one t, above c + a after
        # another; at 0 or 255 the saturation satisfies it for every t beyond.
        ends = [(c - UNORM_ALLOWANCE - lo) / span if c - UNORM_ALLOWANCE > 0 else -float("inf"),
                (c + UNORM_ALLOWANCE - lo) / span if c + UNORM_ALLOWANCE < 255 else float("inf")]
        if span < 0:
            ends = [-e for e in ends[::-1]]
        low, high = max(low, ends[0]), min(high, ends[1])
    return (low, high) if low <= high else None


def side_face_of(colour, carry_past=0.0):
    """The index of a side face whose gradient, carried carry_past spans past its ends,
    gives colour; None for none."""
    for index, (upper, lower) in enumerate(SIDE_SHADINGS):
        found = gradient_range(colour, [255.0 * c for c in lower], [255.0 * c for c in upper])
        if found and found[0] <= 1.0 + carry_past and found[1] >= -carry_past:
            return index
    return None


def region_of(colour):
    """What a pixel of this colour shows inside a region: "clear", "grey0"/"grey1", a side
    face "side0".."side3"; None for a colour no face interior or clear gives."""
    colour = tuple(colour)
    if is_clear(colour):
        return "clear"
    if colour in GREYS:
        return f"grey{GREYS.index(colour)}"
    side = side_face_of(colour)
    return None if side is None else f"side{side}"


def unexplained_pixels(picture):
    """The pixels (x, y, colour) that the rules above do not allow: off the palette, and
    not a sliver's carried-past colour on an edge between two regions."""
    counts = picture.colour_counts()
    regions = {c: region_of(c) for c in counts}
    off = {c for c, r in regions.items() if r is None}
    found = []
    if not off:
        return found
    data, w, h = picture.rgb, picture.width, picture.height
    for i in range(0, len(data), 3):
        colour = data[i:i + 3]
        if colour not in off:
            continue
        x, y = (i // 3) % w, (i // 3) // w
        around = set()
        for ny in range(max(0, y - 1), min(h, y + 2)):
            for nx in range(max(0, x - 1), min(w, x + 2)):
                region = regions[picture.pixel_bytes(nx, ny)]
                if region is not None:
                    around.add(region)
        if len(around) < 2 or side_face_of(tuple(colour), CARRY_PAST_SPANS) is None:
            found.append((x, y, tuple(colour)))
    return found


def covered_box(picture):
    """Bounding box (x0, y0, x1, y1) of the pixels that are not exactly the clear colour, or None."""
    clear_row = bytes(CLEAR_COLOUR) * picture.width
    reversed_clear_row = clear_row[::-1]
    box = None
    for y in range(picture.height):
        row = picture.row(y)
        if row == clear_row:
            continue
        first = len(os.path.commonprefix([row, clear_row])) // 3
        last = picture.width - 1 - len(os.path.commonprefix([row[::-1], reversed_clear_row])) // 3
        if box is None:
            box = [first, y, last, y]
        else:
            box = [min(box[0], first), box[1], max(box[2], last), y]
    return box


def parse_rect(text):
    parts = [int(p) for p in text.split(",")]
    if len(parts) != 4:
        raise ValueError(f"rectangle {text!r} is not X,Y,W,H")
    return parts


def check_scene(picture, need_centre, need_clear_border):
    """Returns (problems, report line)."""
    problems = []
    counts = picture.colour_counts()
    total = picture.width * picture.height
    clear = counts.get(bytes(CLEAR_COLOUR), 0)
    foreign = Counter(colour for _, _, colour in unexplained_pixels(picture))
    coverage = (total - clear) / total
    if clear == 0:
        problems.append("no pixel has the clear colour (102, 102, 255)")
    if clear == total:
        problems.append("nothing drawn: every pixel has the clear colour")
    if foreign:
        shown = ", ".join(f"{c} x{n}" for c, n in foreign.most_common(8))
        problems.append(f"{sum(foreign.values())} pixels in colours no cube face can produce there "
                        f"(inside a region, or off every face's gradient): {shown}")
    centre = picture.pixel(picture.width // 2, picture.height // 2)
    if need_centre and is_clear(centre):
        problems.append(f"the centre pixel {centre} is the clear colour, not the cube")
    if need_clear_border:
        edge = [picture.pixel(x, y) for x in range(picture.width) for y in (0, picture.height - 1)]
        edge += [picture.pixel(x, y) for y in range(picture.height) for x in (0, picture.width - 1)]
        not_clear = [c for c in edge if not is_clear(c)]
        if not_clear:
            problems.append(f"{len(not_clear)} pixels of the picture's edge are not the clear colour, "
                            f"e.g. {not_clear[0]}")
    box = covered_box(picture)
    if box is not None:
        # The scene turns about the picture's centre, so what is drawn stays around it.
        mid_x = (box[0] + box[2]) / 2 / picture.width
        mid_y = (box[1] + box[3]) / 2 / picture.height
        if abs(mid_x - 0.5) > 0.2 or abs(mid_y - 0.5) > 0.2:
            problems.append(f"the drawing's bounding box {box} is far from the picture's centre")
    report = (f"coverage={coverage:.4f} box={box} centre={centre} colours={len(counts)} "
              f"size={picture.width}x{picture.height}")
    return problems, report


def rectangle(text):
    try:
        return parse_rect(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a rectangle X,Y,W,H of whole numbers: '{text.strip()}'") from None


# argparse before Python 3.13 takes a word that begins with a minus for an option, unless it
# is one negative number; the rectangle of a window partly off the screen begins with one.
# Four numbers with commas are never an option: such a word reaches argparse after a space,
# which int() ignores.
OFF_SCREEN_RECTANGLE = re.compile(r"-\d+,-?\d+,\d+,\d+")


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(prog="picture.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    # Not required to argparse, so that an unknown option is named before a missing command.
    commands = parser.add_subparsers(dest="command", metavar="save|scene|differ|blank|stop-icon")
    save = commands.add_parser("save", help="the rectangle as a PNG file (a binary PPM when OUT ends in .ppm)")
    save.add_argument("shot", metavar="SHOT.xwd")
    save.add_argument("rect", metavar="RECT", type=rectangle)
    save.add_argument("out", metavar="OUT.png")
    scene = commands.add_parser("scene", help="the clear colour and the faces' colours only")
    scene.add_argument("shot", metavar="SHOT.xwd")
    scene.add_argument("rect", metavar="RECT", type=rectangle)
    scene.add_argument("--centre", action="store_true", help="a face covers the centre")
    scene.add_argument("--clear-border", action="store_true", help="the border is the clear colour")
    differ = commands.add_parser("differ", help="the two pictures differ in the rectangle")
    differ.add_argument("first", metavar="A.xwd")
    differ.add_argument("second", metavar="B.xwd")
    differ.add_argument("rect", metavar="RECT", type=rectangle)
    for name, text in (("blank", "one colour only, white"), ("stop-icon", "the stop icon's red is there")):
        command = commands.add_parser(name, help=text)
        command.add_argument("shot", metavar="SHOT.xwd")
        command.add_argument("rect", metavar="RECT", type=rectangle)
    parsed = parser.parse_args([f" {a}" if OFF_SCREEN_RECTANGLE.fullmatch(a) else a for a in arguments])
    if parsed.command is None:
        parser.error("a command is needed: save, scene, differ, blank or stop-icon")
    return parsed


def main(argv):
    args = parse_arguments(argv[1:])
    if args.command == "save":
        write = write_ppm if args.out.endswith(".ppm") else write_png
        write(read_xwd(args.shot).crop(*args.rect), args.out)
        return 0
    if args.command == "scene":
        picture = read_xwd(args.shot).crop(*args.rect)
        problems, report = check_scene(picture, args.centre, args.clear_border)
        print(report)
        for p in problems:
            print(f"  problem: {p}")
        return 1 if problems else 0
    if args.command == "differ":
        a = read_xwd(args.first).crop(*args.rect)
        b = read_xwd(args.second).crop(*args.rect)
        changed = 0
        for y in range(a.height):
            row_a, row_b = a.row(y), b.row(y)
            if row_a != row_b:
                changed += sum(1 for i in range(0, len(row_a), 3) if row_a[i:i + 3] != row_b[i:i + 3])
        print(f"changed={changed}")
        if changed < MIN_CHANGED_PIXELS:
            print(f"  problem: only {changed} pixels changed between the two pictures")
            return 1
        return 0
    if args.command == "blank":
        picture = read_xwd(args.shot).crop(*args.rect)
        counts = picture.colour_counts()
        colours = [tuple(c) for c, _ in counts.most_common(4)]
        print(f"colours={len(counts)} most={colours}")
        if not is_plain_white(picture):
            print("  problem: the client area is not plain white (the class's background brush)")
            return 1
        return 0
    red = stop_icon_pixels(read_xwd(args.shot).crop(*args.rect))
    print(f"red={red}")
    if red < MIN_STOP_ICON_PIXELS:
        print(f"  problem: only {red} strong red pixels: no stop icon")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
