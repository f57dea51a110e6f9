#!/usr/bin/env python3
"""Writes the binary fixtures of the skin tests into this folder: three small PNG images, the
frame data of the button strip, a bitmap font of two digits with its descriptor, the silent
placeholder sound, a short tone and the play list.
Run it again after changing it; the output is the same on every run."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def png(width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def wave(samples, rate=22050):
    """One channel of 16-bit PCM."""
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHHH", 1, 1, rate, rate * 2, 2, 16, 0)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def frame_data(frames, size, escaped):
    """The body of a frame-data file after the stream header; `escaped` writes the count
    behind the -2 marker."""
    out = b"vorna::io::Stream" + struct.pack("<i", 2) + b"\0"
    out += struct.pack("<i", -2) if escaped else b""
    out += struct.pack("<i", len(frames))
    for left, top, right, bottom, ox, oy in frames:
        out += b"\0" + struct.pack("<6i", left, top, right, bottom, ox, oy)
    return out + struct.pack("<2i", *size)


# A 4-frame strip of 16 x 8 cells, each cell its own colour.
STRIP = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)]
write("images/button.png", png(64, 8, lambda x, y: STRIP[x // 16]))
# A plain panel and a half-transparent shade.
write("images/panel.png", png(12, 10, lambda x, y: (40, 80, 120, 255)))
write("images/shade.png", png(4, 4, lambda x, y: (0, 0, 0, 128)))
# The button strip's frames, trimmed and offset inside 16 x 8 frames.
write("images/button_anim.dat",
      frame_data([(0, 0, 16, 8, 0, 0), (18, 1, 30, 7, 2, 1), (32, 0, 48, 8, 0, 0)], (16, 8),
                 escaped=True))
# A bitmap font: '0' a hollow box in columns 0-3, '1' a bar in columns 5-6, white on clear.
def digit_pixel(x, y):
    box = x < 4 and (x in (0, 3) or y in (0, 7))
    bar = x in (5, 6)
    return (255, 255, 255, 255) if box or bar else (0, 0, 0, 0)


write("fonts/digits.png", png(8, 8, digit_pixel))
write("fonts/digits.txt", b"""# the digits of the skin tests
SetDefaultPointSize 10;
Define glyphs "digits.png";
Define rects ((0, 0, 4, 8) (4, 0, 4, 8));
CreateLayer Main;
LayerSetImage Main glyphs;
LayerSetImageMap Main ('0' '1') rects;
LayerSetCharWidths Main ('0' '1') (5 4);
LayerSetAscent Main 7;
LayerSetPointSize Main 10;
""")
# A descriptor that stops in the middle of a list.
write("fonts/broken.txt", b"SetDefaultPointSize 10;\nDefine rects ((0, 0, 4, 8);\n")
write("placeholder.wav", wave([0, 0]))
write("sounds/click.wav",
      wave([int(8000 * math.sin(2 * math.pi * 440 * i / 22050)) for i in range(441)]))
write("music/play_list.txt", b"music/first.ogg\r\nmusic/second.ogg\r\n\r\nmusic/third.ogg\n")
