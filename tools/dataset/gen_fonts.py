"""Image fonts in the font-descriptor language, rendered from the DejaVu faces: each font is a
glyph sheet (PNG) and a descriptor that maps every character to its rectangle, offset and
advance. Header faces are outlined, button faces shadowed, body faces plain."""
import os

from PIL import Image, ImageDraw, ImageFont

import catalog

FONT_FOLDERS = ["/usr/share/fonts/truetype/dejavu"]
# Printable ASCII, Latin-1 and Latin Extended-A: players type their names in their own letters.
CHARS = ([chr(c) for c in range(32, 127)] + [chr(c) for c in range(0xA1, 0x100) if c != 0xAD] +
         [chr(c) for c in range(0x100, 0x180)])
PER_ROW = 16


def face_path(name):
    for folder in FONT_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise SystemExit("gen_fonts: the DejaVu font %s is missing (package fonts-dejavu-core)" % name)


def quoted(c):
    if c == "'":
        return '"\'"'
    if c == "\\":
        return "'\\\\'"
    return "'%s'" % c


def render(fid, face, size, look, colour):
    font = ImageFont.truetype(face_path(face), size)
    ascent, descent = font.getmetrics()
    pad = 2 if look == "outline" else 1
    shadow = 2 if look == "shadow" else 0
    cell_h = ascent + descent + 2 * pad + shadow
    glyphs = []
    for c in CHARS:
        left, top, right, bottom = font.getbbox(c, stroke_width=pad if look == "outline" else 0)
        w = max(1, right - left) + 2 * pad + shadow
        glyphs.append((c, left, w, int(round(font.getlength(c)))))
    rows = [glyphs[i:i + PER_ROW] for i in range(0, len(glyphs), PER_ROW)]
    sheet_w = max(sum(g[2] + 1 for g in row) for row in rows)
    sheet = Image.new("RGBA", (sheet_w, cell_h * len(rows)), (0, 0, 0, 0))
    d = ImageDraw.Draw(sheet)
    rects, offsets, widths = [], [], []
    y = 0
    for row in rows:
        x = 0
        for c, left, w, advance in row:
            ox, oy = x + pad - left, y + pad
            if look == "shadow":
                d.text((ox + shadow, oy + shadow), c, font=font, fill=(40, 25, 10, 160))
            if look == "outline":
                d.text((ox, oy), c, font=font, fill=colour + (255,), stroke_width=pad,
                       stroke_fill=(70, 40, 15, 255))
            else:
                d.text((ox, oy), c, font=font, fill=colour + (255,))
            rects.append((x, y, w, cell_h))
            offsets.append((left - pad, -pad))
            widths.append(advance)
            x += w + 1
        y += cell_h
    return sheet, rects, offsets, widths, ascent, size


def descriptor(fid, sheet_name, rects, offsets, widths, ascent, size):
    chars = " ".join(quoted(c) for c in CHARS)
    lines = [
        "# %s: rendered from a DejaVu face by the data set's font maker" % fid,
        "SetDefaultPointSize %d;" % size,
        'Define glyphs "%s";' % sheet_name,
        "Define chars (%s);" % chars,
        "Define rects (%s);" % " ".join("(%d, %d, %d, %d)" % r for r in rects),
        "Define offsets (%s);" % " ".join("(%d, %d)" % o for o in offsets),
        "Define widths (%s);" % " ".join(str(w) for w in widths),
        "CreateLayer Main;",
        "LayerSetImage Main glyphs;",
        "LayerSetImageMap Main chars rects;",
        "LayerSetCharOffsets Main chars offsets;",
        "LayerSetCharWidths Main chars widths;",
        "LayerSetAscent Main %d;" % ascent,
        "LayerSetPointSize Main %d;" % size,
        "",
    ]
    return "\r\n".join(lines)


def generate(tree):
    folder = os.path.join(tree, "data", "fonts")
    os.makedirs(folder, exist_ok=True)
    for fid, face, size, look, colour in catalog.FONTS:
        name = fid[5:].lower()
        sheet, rects, offsets, widths, ascent, size = render(fid, face, size, look, colour)
        sheet.save(os.path.join(folder, name + ".png"), "PNG", compress_level=9)
        with open(os.path.join(folder, name + ".txt"), "wb") as f:
            # UTF-16 little-endian after its byte-order mark: the characters reach past Latin-1.
            f.write(b"\xff\xfe" + descriptor(fid, name + ".png", rects, offsets, widths, ascent,
                                              size).encode("utf-16-le"))
