#!/usr/bin/env python3
"""Makes the plug-in's three icons and a PNG view of each.

Usage: make_icons.py OUTPUT_DIR

Writes icon_17000.ico, icon_17001.ico and icon_17002.ico: each holds one
16 x 16 image with 256 colours (an 8-bit BMP payload with its palette and a
transparency mask). Then renders every written .ico, read back from the file,
to icon_<n>.png (enlarged 8 times, transparent where the mask says so), so
that what the resources hold can be looked at.

  17000  the plug-in's group: a small portrait of a person
  17001  import: a light-blue arrow pointing up
  17002  export: a red arrow pointing down
"""
import os
import struct
import sys
import zlib

SIZE = 16
SCALE = 8

# Colours by letter (R, G, B); '.' is transparent.
COLOURS = {
    'k': (40, 40, 40),      # outline
    'h': (110, 70, 35),     # hair
    's': (245, 200, 160),   # skin
    'e': (30, 30, 60),      # eyes
    'm': (200, 90, 80),     # mouth
    'c': (60, 110, 190),    # shirt
    'C': (35, 70, 140),     # shirt shade
    'w': (250, 250, 250),   # collar
    'b': (130, 200, 250),   # light blue
    'B': (30, 110, 190),    # light blue edge
    'r': (225, 45, 45),     # red
    'R': (140, 20, 20),     # red edge
}

ICONS = {
    17000: [
        "................",
        ".....kkkkkk.....",
        "....khhhhhhk....",
        "...khhhhhhhhk...",
        "...khsssssshk...",
        "...kssessessk...",
        "...kssssssssk...",
        "....kssmmssk....",
        ".....kssssk.....",
        "......kssk......",
        "...kkCwsswCkk...",
        "..kcccCwwCccck..",
        ".kcccccCCccccck.",
        ".kcccccccccccck.",
        ".kcccccccccccck.",
        ".kkkkkkkkkkkkkk.",
    ],
    17001: [
        ".......BB.......",
        "......BbbB......",
        ".....BbbbbB.....",
        "....BbbbbbbB....",
        "...BbbbbbbbbB...",
        "..BbbbbbbbbbbB..",
        ".BbbbbbbbbbbbbB.",
        "BBBBBbbbbbbBBBBB",
        "....BbbbbbbB....",
        "....BbbbbbbB....",
        "....BbbbbbbB....",
        "....BbbbbbbB....",
        "....BbbbbbbB....",
        "....BbbbbbbB....",
        "....BbbbbbbB....",
        "....BBBBBBBB....",
    ],
}
# The export arrow is the import arrow turned upside down, in red.
ICONS[17002] = [row.replace('b', 'r').replace('B', 'R') for row in reversed(ICONS[17001])]


def palette_and_pixels(rows):
    """The 256-entry palette (index 0 black, then the colours in letter
    order) and the rows of (index, transparent) pairs, top row first."""
    letters = sorted({ch for row in rows for ch in row if ch != '.'})
    index = {ch: i + 1 for i, ch in enumerate(letters)}
    palette = [(0, 0, 0)] + [COLOURS[ch] for ch in letters]
    palette += [(0, 0, 0)] * (256 - len(palette))
    pixels = [[(index.get(ch, 0), ch == '.') for ch in row] for row in rows]
    return palette, pixels


def ico_bytes(rows):
    assert len(rows) == SIZE and all(len(row) == SIZE for row in rows)
    palette, pixels = palette_and_pixels(rows)
    xor = b''.join(bytes(i for i, _ in row) for row in reversed(pixels))
    mask_stride = 4  # 16 bits padded to a 32-bit boundary
    mask = b''
    for row in reversed(pixels):
        bits = 0
        for x, (_, clear) in enumerate(row):
            if clear:
                bits |= 1 << (15 - x)
        mask += struct.pack('>H', bits) + b'\0' * (mask_stride - 2)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 8, 0,
                         len(xor) + len(mask), 0, 0, 256, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    image = header + colours + xor + mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def read_ico(data):
    """Decodes a one-image, 8-bit .ico into rows of RGBA tuples, top first."""
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    if reserved != 0 or kind != 1 or count != 1:
        raise ValueError('not a one-image icon')
    width, height, colours, _, planes, bits, size, offset = struct.unpack_from('<BBBBHHII', data, 6)
    if (width, height, colours, bits) != (SIZE, SIZE, 0, 8):
        raise ValueError('not a 16 x 16 icon with 256 colours')
    header_size, w, h, _, bitcount = struct.unpack_from('<IiiHH', data, offset)
    if (header_size, w, h, bitcount) != (40, SIZE, SIZE * 2, 8):
        raise ValueError('unexpected bitmap header')
    pal_at = offset + 40
    palette = [struct.unpack_from('<BBBB', data, pal_at + 4 * i)[:3] for i in range(256)]
    xor_at = pal_at + 256 * 4
    mask_at = xor_at + SIZE * SIZE
    rows = []
    for y in range(SIZE):
        src = SIZE - 1 - y
        bits = struct.unpack_from('>H', data, mask_at + src * 4)[0]
        row = []
        for x in range(SIZE):
            b, g, r = palette[data[xor_at + src * SIZE + x]]
            clear = bits & (1 << (15 - x))
            row.append((r, g, b, 0 if clear else 255))
        rows.append(row)
    return rows


def png_bytes(rows, scale):
    width = height = SIZE * scale
    raw = b''
    for y in range(height):
        line = b''.join(bytes(rows[y // scale][x // scale]) for x in range(width))
        raw += b'\0' + line

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))

    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, 'wb') as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, rows in sorted(ICONS.items()):
        ico_path = os.path.join(out, 'icon_%d.ico' % number)
        write_if_changed(ico_path, ico_bytes(rows))
        with open(ico_path, 'rb') as f:
            rendered = read_ico(f.read())
        write_if_changed(os.path.join(out, 'icon_%d.png' % number), png_bytes(rendered, SCALE))


if __name__ == '__main__':
    main()
