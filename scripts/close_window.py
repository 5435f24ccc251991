#!/usr/bin/env python3
"""Asks X windows to close as a window manager does when the user clicks their close
button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Wine turns it into
WM_SYSCOMMAND SC_CLOSE, and so WM_CLOSE, for that one window alone.

    python3 scripts/close_window.py WINDOW_ID...     (ids as xdotool prints them)

Uses the X library through ctypes, so that it needs nothing but libx11-6, which every X
client here already pulls in. Exits 0 once the messages are sent; 2 on a command line it
cannot take (no id, an id that is not a number, an option); 1 when the display cannot be
opened. X errors on a window that has gone in the meantime are ignored.
"""

import argparse
import ctypes
import ctypes.util
import sys

CLIENT_MESSAGE = 33  # X.h: ClientMessage


class ClientMessageEvent(ctypes.Structure):
    # Xlib.h: XClientMessageEvent, with its data as five longs (format 32).
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    # Xlib.h: XEvent is as large as 24 longs, whatever kind it holds.
    _fields_ = [("client", ClientMessageEvent), ("padding", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    return xlib


def delete_window_message(window, protocols, delete_window):
    event = Event()
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.message_type = protocols
    event.client.format = 32
    event.client.data[0] = delete_window
    event.client.data[1] = 0  # CurrentTime
    return event


def window_id(text):
    """An X window id as xdotool prints it (decimal) or X tools do (0x...): an XID is 32 bits."""
    try:
        window = int(text, 0)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a window id: '{text}'") from None
    if not 0 < window <= 0xFFFFFFFF:
        raise argparse.ArgumentTypeError(f"not a window id (1 to 0xffffffff): '{text}'")
    return window


def main(arguments):
    parser = argparse.ArgumentParser(prog="close_window.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("windows", metavar="WINDOW_ID", nargs="+", type=window_id)
    windows = parser.parse_args(arguments).windows
    xlib = load_xlib()
    display = xlib.XOpenDisplay(None)
    if not display:
        print("close_window.py: cannot open the X display", file=sys.stderr)
        return 1
    # A window that has gone since it was found gives BadWindow: nothing is left to close.
    ignore_errors = ERROR_HANDLER(lambda display, error: 0)
    xlib.XSetErrorHandler(ignore_errors)
    protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete_window = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for window in windows:
        event = delete_window_message(window, protocols, delete_window)
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XSync(display, 0)
    xlib.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
