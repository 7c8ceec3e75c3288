#!/usr/bin/env python3
"""Draws res/tolvane.ico from the character grid in res/icon.txt.

The icon is committed next to its source so that a Windows build needs no
Python; run this after editing the grid, and with --check to see whether the
committed icon is still the one the grid draws.
"""
import os
import struct
import sys

SIZE = 32
COLOURS = 16

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SOURCE = os.path.join(HERE, "..", "res", "icon.txt")
DEFAULT_OUTPUT = os.path.join(HERE, "..", "res", "tolvane.ico")


def fail(path, line_no, message):
    sys.exit(f"{path}:{line_no}: {message}")


def parse(path):
    """Returns (palette as 16 (r, g, b), rows of palette indices, rows of transparency)."""
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()

    legend = {}
    transparent = None
    palette = [None] * COLOURS
    grid = []
    in_grid = False
    for line_no, line in enumerate(lines, 1):
        if line.startswith("#"):
            continue
        if not in_grid:
            if not line.strip():
                in_grid = bool(legend)
                continue
            fields = line.split()
            char = fields[0]
            if len(char) != 1 or char in legend or char == transparent:
                fail(path, line_no, f"legend character {char!r} must be one new character")
            if fields[1:2] == ["transparent"]:
                transparent = char
                continue
            if len(fields) < 3:
                fail(path, line_no, "legend line is '<char> <index> <rrggbb> [name]'")
            index, colour = int(fields[1]), fields[2]
            if not 0 <= index < COLOURS or palette[index] is not None:
                fail(path, line_no, f"palette index {index} out of range or given twice")
            palette[index] = tuple(int(colour[i : i + 2], 16) for i in (0, 2, 4))
            legend[char] = index
            continue
        if not line.strip():
            continue
        if len(line) != SIZE:
            fail(path, line_no, f"grid row has {len(line)} characters, not {SIZE}")
        unknown = set(line) - set(legend) - {transparent}
        if unknown:
            fail(path, line_no, f"characters not in the legend: {''.join(sorted(unknown))}")
        grid.append(line)

    if None in palette:
        fail(path, len(lines), f"palette index {palette.index(None)} has no legend line")
    if len(grid) != SIZE:
        fail(path, len(lines), f"grid has {len(grid)} rows, not {SIZE}")
    indices = [[legend.get(c, 0) for c in row] for row in grid]
    clear = [[c == transparent for c in row] for row in grid]
    return palette, indices, clear


def encode(palette, indices, clear):
    """One 4-bit 32x32 image: header, BGRX palette, XOR rows then AND rows, both bottom-up."""
    xor = bytearray()
    for row in reversed(indices):
        for x in range(0, SIZE, 2):
            xor.append(row[x] << 4 | row[x + 1])
    mask = bytearray()
    for row in reversed(clear):
        bits = 0
        for x, is_clear in enumerate(row):
            bits |= is_clear << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)  # rows of 32 bits are already DWORD-aligned

    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    # The height counts the XOR and the AND bitmap together.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask),
                         0, 0, COLOURS, 0)
    image = header + colours + bytes(xor) + bytes(mask)

    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, COLOURS, 0, 1, 4, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    source = paths[0] if len(paths) > 0 else DEFAULT_SOURCE
    output = paths[1] if len(paths) > 1 else DEFAULT_OUTPUT
    data = encode(*parse(source))
    if check:
        with open(output, "rb") as f:
            if f.read() != data:
                sys.exit(f"{output} is not what {source} draws; run tools/make_icon.py")
        print(f"{output} matches {source}")
        return
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
