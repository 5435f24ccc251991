#!/usr/bin/env python3
"""The release zip, the same bytes from the same files wherever and whenever it is made.

    python3 scripts/release_zip.py write --time SECONDS ZIP FILE...
    python3 scripts/release_zip.py list ZIP
    python3 scripts/release_zip.py ours ZIP

write: ZIP holds the FILEs, by their base names, in the order given, each dated SECONDS
(seconds since 1970, UTC; a commit's time), readable by all and writable by its owner,
deflated, with no extra fields; its comment marks it as made here.
list: one line per file: its mode, date, size and name.
ours: exit code 0 if ZIP is a zip that write made (its comment), 1 if not.
"""

import argparse
import os
import stat
import sys
import time
import zipfile

# The zip comment that marks a file as made by write: a file under that name without it
# is someone else's and is not overwritten.
MARKER = b"Vestrel and Quorlen release, made by scripts/release_zip.py"
# rw-r--r--, a plain file; unzip on Linux and macOS give it to the unpacked file.
MODE = stat.S_IFREG | 0o644
# DOS dates begin in 1980: a zip cannot hold an earlier one.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def write(path, files, seconds):
    date = max(EARLIEST, time.gmtime(seconds)[:6])
    with zipfile.ZipFile(path, "w") as archive:
        for name in files:
            entry = zipfile.ZipInfo(os.path.basename(name), date_time=date)
            entry.compress_type = zipfile.ZIP_DEFLATED
            # The "made on" field says which system's attributes follow: 3, Unix.
            entry.create_system = 3
            entry.external_attr = MODE << 16
            with open(name, "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
        archive.comment = MARKER


def listing(path):
    with zipfile.ZipFile(path) as archive:
        return [(stat.filemode(entry.external_attr >> 16), "%04d-%02d-%02d %02d:%02d:%02d" % entry.date_time,
                 entry.file_size, entry.filename) for entry in archive.infolist()]


def ours(path):
    try:
        with zipfile.ZipFile(path) as archive:
            return archive.comment == MARKER
    except (OSError, zipfile.BadZipFile):
        return False


# A zip's dates (MS-DOS time) end with 2107; those before 1980 are written as EARLIEST.
LAST_SECOND = 4354819199  # 2107-12-31 23:59:59 UTC


def seconds_since_1970(text):
    if not text.isdigit() or int(text) > LAST_SECOND:
        raise argparse.ArgumentTypeError(f"not whole seconds from 0 to {LAST_SECOND} (the end of 2107): '{text}'")
    return int(text)


def main(arguments):
    parser = argparse.ArgumentParser(prog="release_zip.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    # Not required to argparse, so that an unknown option is named before a missing command.
    commands = parser.add_subparsers(dest="command", metavar="write|list|ours")
    write_command = commands.add_parser("write", help="writes ZIP from the FILEs")
    write_command.add_argument("--time", type=seconds_since_1970, required=True, metavar="SECONDS")
    write_command.add_argument("zip", metavar="ZIP")
    write_command.add_argument("files", metavar="FILE", nargs="+")
    for name, text in (("list", "one line per file of ZIP"), ("ours", "exit code 0 if write made ZIP")):
        commands.add_parser(name, help=text).add_argument("zip", metavar="ZIP")
    args = parser.parse_args(arguments)
    if args.command is None:
        parser.error("a command is needed: write, list or ours")
    if args.command == "write":
        missing = [name for name in args.files if not os.path.isfile(name)]
        if missing:
            print(f"release_zip.py: no file {', '.join(missing)}", file=sys.stderr)
            return 1
        write(args.zip, args.files, args.time)
        return 0
    if args.command == "list":
        for row in listing(args.zip):
            print("%s %s %8d %s" % row)
        return 0
    return 0 if ours(args.zip) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
