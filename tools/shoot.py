#!/usr/bin/python3
"""Saves a screenshot of the X display in $DISPLAY with the mouse cursor drawn
in: the X server leaves the cursor out of the root window's image, so it is
read through the XFixes extension and composited by ImageMagick.

usage: shoot.py OUT.png"""
import os
import subprocess
import sys
import tempfile

from Xlib import display
from Xlib.ext import xfixes  # noqa: F401  (registers the extension's calls)


def cursor_image(path):
    d = display.Display()
    d.xfixes_query_version()
    image = d.xfixes_get_cursor_image(d.screen().root)
    w, h = image.width, image.height
    rgba = bytearray()
    for argb in image.cursor_image:
        rgba += bytes(((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF))
    with open(path, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        f.write(bytes(rgba))
    return image.x - image.xhot, image.y - image.yhot


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "root.png")
        cursor = os.path.join(tmp, "cursor.pam")
        subprocess.run(["import", "-window", "root", root], check=True)
        x, y = cursor_image(cursor)
        subprocess.run(["convert", root, cursor, "-geometry", "%+d%+d" % (x, y), "-composite", out],
                       check=True)


if __name__ == "__main__":
    main()
