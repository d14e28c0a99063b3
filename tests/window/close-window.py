#!/usr/bin/env python3
"""Clicks a window's close box the way a window manager reports it: a
WM_DELETE_WINDOW client message (ICCCM), sent over the X protocol itself so
that no window manager and no extra library is needed.

Usage: close-window.py WINDOW-ID   (DISPLAY names a local server, no auth)
"""
import os
import socket
import struct
import sys


def connect(display):
    number = display.split(":", 1)[1].split(".")[0]
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    # The abstract socket first: a server started with "-nolisten unix"
    # has only that one.
    try:
        s.connect("\0/tmp/.X11-unix/X" + number)
    except OSError:
        s.connect("/tmp/.X11-unix/X" + number)
    # Little-endian, protocol 11.0, no authorisation.
    s.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
    head = recv(s, 8)
    extra = recv(s, struct.unpack("<H", head[6:8])[0] * 4)
    if head[0] != 1:
        sys.exit("the X server refused the connection: " + extra.decode(errors="replace"))
    return s


def recv(s, n):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            sys.exit("the X server closed the connection")
        data += part
    return data


def intern_atom(s, name):
    raw = name.encode()
    pad = (4 - len(raw) % 4) % 4
    s.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(raw) + pad) // 4, len(raw)) + raw + b"\0" * pad)
    while True:
        reply = recv(s, 32)
        if reply[0] == 0:
            sys.exit("X error %d" % reply[1])
        if reply[0] == 1:
            return struct.unpack("<I", reply[8:12])[0]
        # an event: skip it


def main():
    window = int(sys.argv[1], 0)
    s = connect(os.environ["DISPLAY"])
    protocols = intern_atom(s, "WM_PROTOCOLS")
    delete = intern_atom(s, "WM_DELETE_WINDOW")
    # ClientMessage, format 32, data: WM_DELETE_WINDOW and CurrentTime.
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    s.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    intern_atom(s, "WM_PROTOCOLS")  # a round trip: the event has been sent
    s.close()


main()
