"""Every picture of the data set, painted from code: flowers, covers, selections, frames,
buttons, controls, effects strips, backgrounds, the map. Shapes are drawn four times larger
and scaled down, so edges are smooth; every random choice comes from a seeded generator."""
import math
import os
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import catalog
from common import frame_data, strip_frames

SS = 4  # supersampling factor


def rgba(c, a=255):
    return (int(c[0]), int(c[1]), int(c[2]), int(a))


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


def canvas(w, h):
    return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))


def down(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def soft_shadow(img, offset=(2, 3), blur=3, alpha=110):
    """The picture over its own blurred dark silhouette."""
    a = np.array(img)[:, :, 3].astype(np.float32) * (alpha / 255.0)
    shadow = Image.fromarray(np.dstack([np.zeros_like(a)] * 3 + [a]).astype(np.uint8), "RGBA")
    shadow = shadow.filter(ImageFilter.GaussianBlur(blur))
    base = Image.new("RGBA", img.size, (0, 0, 0, 0))
    base.paste(shadow, offset, shadow)
    return Image.alpha_composite(base, img)


# ------------------------------------------------------------------ flowers

def petal_ring(d, cx, cy, count, length, width, colour, angle0=0.0, outline=None):
    for i in range(count):
        a = angle0 + 2 * math.pi * i / count
        px, py = cx + math.cos(a) * length, cy + math.sin(a) * length
        d.ellipse([px - width, py - width, px + width, py + width], fill=colour, outline=outline,
                  width=SS)


def polygon_star(cx, cy, points, outer, inner, angle0=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = angle0 + math.pi * i / points
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return pts


def draw_flower(shape, colour, size):
    n = size * SS
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = n / 2
    dark = mix(colour, (40, 30, 30), 0.45)
    light = mix(colour, (255, 255, 255), 0.45)
    ow = max(SS, n // 40)
    centre = (250, 220, 90)
    # A soft leaf backing shared by every kind: two leaves at the bottom.
    leaf = (80, 150, 70)
    d.ellipse([c - n * 0.42, c + n * 0.08, c - n * 0.02, c + n * 0.30], fill=rgba(leaf))
    d.ellipse([c + n * 0.02, c + n * 0.08, c + n * 0.42, c + n * 0.30], fill=rgba(leaf))
    r = n * 0.40
    if shape == "round":  # layered rose: concentric rings
        for k, t in enumerate([1.0, 0.75, 0.5, 0.28]):
            col = mix(colour, (255, 255, 255), 0.12 * k) if k % 2 == 0 else dark
            d.ellipse([c - r * t, c - r * t, c + r * t, c + r * t], fill=rgba(col),
                      outline=rgba(dark), width=ow)
    elif shape == "star5":
        d.polygon(polygon_star(c, c, 5, r * 1.05, r * 0.45), fill=rgba(colour),
                  outline=rgba(dark), width=ow)
        d.ellipse([c - r * 0.25, c - r * 0.25, c + r * 0.25, c + r * 0.25], fill=rgba(light))
    elif shape == "bell":
        pts = [(c - r * 0.55, c - r * 0.75), (c + r * 0.55, c - r * 0.75),
               (c + r * 0.95, c + r * 0.6), (c + r * 0.45, c + r * 0.4), (c, c + r * 0.75),
               (c - r * 0.45, c + r * 0.4), (c - r * 0.95, c + r * 0.6)]
        d.polygon(pts, fill=rgba(colour), outline=rgba(dark), width=ow)
        d.ellipse([c - r * 0.55, c - r * 0.95, c + r * 0.55, c - r * 0.5], fill=rgba(colour),
                  outline=rgba(dark), width=ow)
        d.line([(c, c - r * 0.4), (c, c + r * 0.55)], fill=rgba(light), width=ow * 2)
    elif shape == "clover":
        for i in range(4):
            a = math.pi / 4 + math.pi / 2 * i
            px, py = c + math.cos(a) * r * 0.45, c + math.sin(a) * r * 0.45
            d.ellipse([px - r * 0.5, py - r * 0.5, px + r * 0.5, py + r * 0.5],
                      fill=rgba(colour), outline=rgba(dark), width=ow)
        d.rectangle([c - r * 0.12, c - r * 0.12, c + r * 0.12, c + r * 0.12], fill=rgba(light))
    elif shape == "daisy":
        for i in range(12):
            a = 2 * math.pi * i / 12
            ex, ey = c + math.cos(a) * r * 0.62, c + math.sin(a) * r * 0.62
            w = r * 0.16
            d.polygon([(c + math.cos(a + 1.4) * w, c + math.sin(a + 1.4) * w),
                       (ex + math.cos(a + 1.2) * w, ey + math.sin(a + 1.2) * w),
                       (c + math.cos(a) * r * 1.02, c + math.sin(a) * r * 1.02),
                       (ex + math.cos(a - 1.2) * w, ey + math.sin(a - 1.2) * w),
                       (c + math.cos(a - 1.4) * w, c + math.sin(a - 1.4) * w)],
                      fill=rgba(colour), outline=rgba((150, 150, 150)), width=ow)
        d.ellipse([c - r * 0.3, c - r * 0.3, c + r * 0.3, c + r * 0.3], fill=rgba(centre),
                  outline=rgba((200, 150, 40)), width=ow)
    elif shape == "trefoil":
        for i in range(3):
            a = -math.pi / 2 + 2 * math.pi * i / 3
            px, py = c + math.cos(a) * r * 0.48, c + math.sin(a) * r * 0.48
            d.ellipse([px - r * 0.55, py - r * 0.55, px + r * 0.55, py + r * 0.55],
                      fill=rgba(colour), outline=rgba(dark), width=ow)
        d.ellipse([c - r * 0.2, c - r * 0.2, c + r * 0.2, c + r * 0.2], fill=rgba(centre))
    elif shape == "tulip":
        pts = [(c - r * 0.8, c - r * 0.9), (c - r * 0.4, c - r * 0.35), (c, c - r * 1.0),
               (c + r * 0.4, c - r * 0.35), (c + r * 0.8, c - r * 0.9), (c + r * 0.75, c + r * 0.3),
               (c, c + r * 0.8), (c - r * 0.75, c + r * 0.3)]
        d.polygon(pts, fill=rgba(colour), outline=rgba(dark), width=ow)
        d.line([(c, c - r * 0.6), (c, c + r * 0.6)], fill=rgba(dark), width=ow)
    elif shape == "lotus":
        for i in range(6):
            a = -math.pi / 2 + 2 * math.pi * i / 6
            tip = (c + math.cos(a) * r * 1.05, c + math.sin(a) * r * 1.05)
            left = (c + math.cos(a - 0.5) * r * 0.45, c + math.sin(a - 0.5) * r * 0.45)
            right = (c + math.cos(a + 0.5) * r * 0.45, c + math.sin(a + 0.5) * r * 0.45)
            d.polygon([(c, c), left, tip, right], fill=rgba(colour), outline=rgba(dark),
                      width=ow)
        d.ellipse([c - r * 0.25, c - r * 0.25, c + r * 0.25, c + r * 0.25], fill=rgba(light))
    # A highlight in the upper left.
    hl = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(hl).ellipse([c - r * 0.7, c - r * 0.8, c - r * 0.1, c - r * 0.3],
                               fill=(255, 255, 255, 70))
    a = np.array(img)
    h = np.array(hl)
    h[:, :, 3] = np.minimum(h[:, :, 3], a[:, :, 3])
    img = Image.alpha_composite(img, Image.fromarray(h, "RGBA"))
    return img


def state_variant(img, state, seed):
    """Ill: dull yellow-green with brown spots; dead: grey, shrunk and tilted."""
    if state == "normal":
        return img
    a = np.array(img).astype(np.float32)
    rgb, alpha = a[:, :, :3], a[:, :, 3:]
    grey = rgb.mean(axis=2, keepdims=True)
    if state == "ill":
        sick = np.array([150, 160, 60], np.float32)
        rgb = grey * 0.5 + sick * 0.5 * (grey / 255.0) + rgb * 0.25
        out = Image.fromarray(np.dstack([np.clip(rgb, 0, 255), alpha]).astype(np.uint8), "RGBA")
        d = ImageDraw.Draw(out)
        rnd = random.Random(seed)
        n = out.size[0]
        for _ in range(6):
            x, y = rnd.uniform(0.3, 0.7) * n, rnd.uniform(0.25, 0.65) * n
            s = rnd.uniform(0.03, 0.06) * n
            d.ellipse([x - s, y - s, x + s, y + s], fill=(110, 70, 30, 220))
        return out
    rgb = grey * 0.55 + np.array([60, 50, 45], np.float32) * 0.3
    out = Image.fromarray(np.dstack([np.clip(rgb, 0, 255), alpha * 0.9]).astype(np.uint8),
                          "RGBA")
    n = out.size[0]
    small = out.resize((int(n * 0.85), int(n * 0.85)), Image.LANCZOS).rotate(
        -25, resample=Image.BICUBIC, expand=False)
    res = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    res.paste(small, ((n - small.size[0]) // 2, int(n * 0.12)), small)
    return res


def paint_flower(shape, colour, state, size, seed):
    img = draw_flower(shape, colour, size)
    img = state_variant(img, state, seed)
    return soft_shadow(down(img, size, size), (1, 2), 2, 90)


def paint_grass(size, seed):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    rnd = random.Random(seed)
    n = size * SS
    for _ in range(14):
        x = rnd.uniform(0.15, 0.85) * n
        h = rnd.uniform(0.35, 0.7) * n
        lean = rnd.uniform(-0.15, 0.15) * n
        col = mix((70, 150, 60), (140, 200, 90), rnd.random())
        d.polygon([(x - n * 0.03, n * 0.9), (x + n * 0.03, n * 0.9), (x + lean, n * 0.9 - h)],
                  fill=rgba(col))
    return down(img, size, size)


# ------------------------------------------------------------------ cells' overlays

def hex_centres(dir, cell):
    """Cell centres of a selection in cell units: up = one above two, down = two above one,
    7 = a centre cell and its six neighbours."""
    if dir == "up":
        return [(1.0, 0.5), (0.5, 1.3), (1.5, 1.3)]
    if dir == "down":
        return [(0.5, 0.5), (1.5, 0.5), (1.0, 1.3)]
    return [(1.0, 0.5), (2.0, 0.5), (0.5, 1.3), (1.5, 1.3), (2.5, 1.3), (1.0, 2.1), (2.0, 2.1)]


def paint_selection(dir, cell, tint, seed):
    cols = 3 if dir == "7" else 2
    rows = 2.6 if dir == "7" else 1.8
    w, h = int(cell * cols), int(cell * rows)
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    r = cell * SS * 0.5
    for cx, cy in hex_centres(dir, cell):
        x, y = cx * cell * SS, cy * cell * SS
        d.ellipse([x - r, y - r, x + r, y + r], outline=rgba(tint, 230), width=SS * 3)
        d.ellipse([x - r * 0.9, y - r * 0.9, x + r * 0.9, y + r * 0.9], fill=rgba(tint, 40))
    return down(img, w, h)


def paint_cover(cover, size, seed):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    c = n / 2
    rnd = random.Random(seed)
    if cover == "weed":
        for _ in range(18):
            x0, y0 = rnd.uniform(0.1, 0.9) * n, n * 0.95
            x1, y1 = x0 + rnd.uniform(-0.3, 0.3) * n, rnd.uniform(0.1, 0.5) * n
            d.line([(x0, y0), ((x0 + x1) / 2 + rnd.uniform(-9, 9) * SS, (y0 + y1) / 2), (x1, y1)],
                   fill=rgba(mix((50, 110, 40), (100, 150, 50), rnd.random()), 235),
                   width=SS * 3, joint="curve")
    elif cover == "web":
        for i in range(8):
            a = 2 * math.pi * i / 8
            d.line([(c, c), (c + math.cos(a) * n * 0.48, c + math.sin(a) * n * 0.48)],
                   fill=(235, 235, 245, 220), width=SS)
        for k in range(1, 5):
            rr = n * 0.12 * k
            pts = [(c + math.cos(2 * math.pi * i / 8) * rr, c + math.sin(2 * math.pi * i / 8) * rr)
                   for i in range(9)]
            d.line(pts, fill=(235, 235, 245, 200), width=SS)
    elif cover in ("ice", "born_ice"):
        col = (190, 230, 255) if cover == "ice" else (210, 240, 255)
        d.regular_polygon((c, c, n * 0.47), 6, fill=rgba(col, 150), outline=(255, 255, 255, 230))
        if cover == "ice":  # a snowflake
            for i in range(6):
                a = math.pi * i / 3
                d.line([(c, c), (c + math.cos(a) * n * 0.35, c + math.sin(a) * n * 0.35)],
                       fill=(255, 255, 255, 240), width=SS * 2)
        else:
            d.line([(c - n * 0.3, c - n * 0.2), (c + n * 0.25, c + n * 0.3)],
                   fill=(255, 255, 255, 200), width=SS * 2)
    elif cover == "butterfly":
        for sx in (-1, 1):
            d.ellipse([c + sx * n * 0.05 - (n * 0.3 if sx < 0 else 0), c - n * 0.32,
                       c + sx * n * 0.05 + (n * 0.3 if sx > 0 else 0), c + n * 0.02],
                      fill=(250, 160, 40, 240), outline=(90, 40, 10, 255), width=SS * 2)
            d.ellipse([c + sx * n * 0.05 - (n * 0.22 if sx < 0 else 0), c,
                       c + sx * n * 0.05 + (n * 0.22 if sx > 0 else 0), c + n * 0.26],
                      fill=(250, 200, 60, 240), outline=(90, 40, 10, 255), width=SS * 2)
        d.ellipse([c - n * 0.04, c - n * 0.3, c + n * 0.04, c + n * 0.28], fill=(60, 30, 10, 255))
    return down(img, size, size)


# ------------------------------------------------------------------ controls and frames

def paint_panel(size, colour, alpha, seed, radius=None):
    w, h = size
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    rad = min(w, h) * SS // 5 if radius is None else radius * SS
    d.rounded_rectangle([SS, SS, w * SS - SS, h * SS - SS], rad, fill=rgba(colour, alpha),
                        outline=rgba(mix(colour, (40, 25, 10), 0.5), min(255, alpha + 40)),
                        width=SS * 2)
    # A soft sheen over the upper half, blended over the face rather than replacing it.
    sheen = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(sheen).rounded_rectangle([SS * 4, SS * 4, w * SS - SS * 4, h * SS // 2], rad,
                                            fill=(255, 255, 255, 40))
    a = np.array(sheen)
    a[:, :, 3] = np.minimum(a[:, :, 3], np.array(img)[:, :, 3])
    img = Image.alpha_composite(img, Image.fromarray(a, "RGBA"))
    return down(img, w, h)


def paint_list_face(size, colour):
    """A list's face without a rim: its selection bar runs from edge to edge."""
    w, h = size
    img = Image.new("RGBA", (w, h), rgba(colour))
    return img


def paint_button(face, size, colour, seed, label=None):
    base = {"normal": colour, "active": mix(colour, (255, 255, 220), 0.3),
            "selected": mix(colour, (30, 30, 30), 0.25), "disabled": mix(colour, (150, 150, 150), 0.8)}[face]
    img = paint_panel(size, base, 255, seed)
    if label:
        # A name on the button, centred, light on the button's colour.
        from PIL import ImageFont
        from gen_fonts import face_path
        d = ImageDraw.Draw(img)
        font = ImageFont.truetype(face_path("DejaVuSans-Bold.ttf"), 17)
        left, top, right, bottom = d.textbbox((0, 0), label, font=font)
        d.text(((size[0] - (right - left)) / 2 - left, (size[1] - (bottom - top)) / 2 - top),
               label, font=font, fill=rgba((250, 250, 240)), stroke_width=1,
               stroke_fill=rgba(mix(base, (0, 0, 0), 0.5)))
    return soft_shadow(img, (1, 2), 2, 80)


def paint_frame_piece(piece, seed):
    horizontal = piece in ("top", "bottom")
    vertical = piece in ("left", "right")
    w, h = (64, 16) if horizontal else (16, 64) if vertical else (24, 24)
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    wood, dark = (150, 100, 55), (90, 55, 25)
    d.rectangle([0, 0, w * SS, h * SS], fill=rgba(wood))
    rnd = random.Random(seed)
    for _ in range(6):
        if horizontal or not vertical:
            y = rnd.uniform(0, h * SS)
            d.line([(0, y), (w * SS, y + rnd.uniform(-8, 8))], fill=rgba(dark, 120), width=SS)
        else:
            x = rnd.uniform(0, w * SS)
            d.line([(x, 0), (x + rnd.uniform(-8, 8), h * SS)], fill=rgba(dark, 120), width=SS)
    if not horizontal and not vertical:
        d.ellipse([SS * 4, SS * 4, w * SS - SS * 4, h * SS - SS * 4], fill=(120, 170, 90, 255),
                  outline=rgba(dark), width=SS * 2)
    return down(img, w, h)


# ------------------------------------------------------------------ board view frame

def paint_board_frame(variant, size, seed):
    """A place's frame stamp: a wooden rounded patch with its shadow, the place's centre left to
    the back."""
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    wood = [(150, 100, 55), (135, 92, 50), (160, 110, 62), (128, 86, 48)][variant]
    rad = size * SS // (3 + variant % 2)
    d.rounded_rectangle([SS * 2, SS * 2, size * SS - SS * 6, size * SS - SS * 6], rad,
                        fill=rgba(wood), outline=rgba(mix(wood, (40, 25, 10), 0.5)), width=SS * 2)
    return soft_shadow(down(img, size, size), (3, 3), 2, 120)


def paint_board_centre(variant, size, seed):
    """The opaque inner shape of a place's frame stamp: where the back shows."""
    img = canvas(size, size)
    rad = size * SS // (3 + variant % 2)
    ImageDraw.Draw(img).rounded_rectangle([SS * 6, SS * 6, size * SS - SS * 10, size * SS - SS * 10],
                                          rad, fill=(255, 255, 255, 255))
    return down(img, size, size)


def paint_board_back(variant, size, seed):
    """The meadow under the flowers: soft green with a faint pattern."""
    w, h = size
    base = [(96, 150, 70), (110, 160, 78)][variant]
    img = Image.new("RGBA", (w, h), rgba(base))
    d = ImageDraw.Draw(img)
    rnd = random.Random(seed)
    for _ in range(900):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        r = rnd.uniform(1, 3)
        d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(mix(base, (200, 230, 150), 0.35), 90))
    return img


# The display draws a cursor's picture centred on the pointer (in a 64 by 64 area), so the
# pixel that points, the hot spot, is the picture's centre pixel: the arrow's tip, the hand's
# finger tip, each the top of its shape there.
CURSOR_SIZE = 64
CURSOR_HOT_SPOT = CURSOR_SIZE // 2


def paint_cursor(kind, seed):
    img = canvas(CURSOR_SIZE, CURSOR_SIZE)
    d = ImageDraw.Draw(img)

    def at(x, y):
        """A point given from the hot spot's pixel corner, on the supersampled canvas."""
        return ((CURSOR_HOT_SPOT + x) * SS, (CURSOR_HOT_SPOT + y) * SS)

    def box(x0, y0, x1, y1):
        return [*at(x0, y0), *at(x1, y1)]

    if kind == "pointer":
        # The tip at the hot spot's corner; the arrow goes down and right from it.
        pts = [(0, 0), (0, 22), (6, 16), (11, 26), (15, 24), (10, 15), (18, 15)]
        d.polygon([at(x, y) for x, y in pts], fill=(255, 250, 235, 255),
                  outline=(60, 40, 20, 255), width=SS * 2)
        # A small blossom beside the arrow, below the tip's row: five petals round a golden
        # heart.
        cx, cy = 22.5, 7.5
        for k in range(5):
            a = 2 * math.pi * k / 5 - math.pi / 2
            px, py = cx + 3.4 * math.cos(a), cy + 3.4 * math.sin(a)
            d.ellipse(box(px - 2.6, py - 2.6, px + 2.6, py + 2.6),
                      fill=(245, 120, 180, 255), outline=(150, 50, 100, 255), width=SS // 2)
        d.ellipse(box(cx - 1.8, cy - 1.8, cx + 1.8, cy + 1.8), fill=(250, 215, 80, 255))
    else:
        # The finger points up from the hand, its tip centred on the hot spot's pixel.
        d.rounded_rectangle(box(-4, 11, 12, 29), 4 * SS, fill=(255, 225, 190, 255),
                            outline=(90, 60, 30, 255), width=SS * 2)
        d.rounded_rectangle(box(-2, 0, 3, 17), 2 * SS, fill=(255, 225, 190, 255),
                            outline=(90, 60, 30, 255), width=SS * 2)
    return down(img, CURSOR_SIZE, CURSOR_SIZE)


def strip(frames, w, h, paint_frame):
    out = Image.new("RGBA", (w * frames, h), (0, 0, 0, 0))
    for i in range(frames):
        out.paste(paint_frame(i), (i * w, 0))
    return out


def paint_star_frame(i, frames, size):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    t = (i + 1) / frames
    r = n * 0.45 * (0.4 + 0.6 * math.sin(math.pi * t))
    d.polygon(polygon_star(n / 2, n / 2, 5, r, r * 0.45, -math.pi / 2 + t * 1.2),
              fill=(255, 235, 120, int(255 * (1 - 0.6 * t))))
    return down(img, size, size)


def paint_twinkle_frame(i, frames, size):
    """A glint of light that twinkles and dies away: four thin rays and a bright core. It starts
    faint and small, flares up nearly halfway through, then shrinks and fades until the last
    frame is nearly clear: glints born over one place one after another light up around it, not
    on it, and what lies below still shows through."""
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    c = n / 2
    t = i / max(frames - 1, 1)
    peak = 0.45
    if t < peak:
        glow = 0.2 + 0.8 * t / peak
        r = n * 0.5 * (0.45 + 0.55 * t / peak)
    else:
        glow = ((1 - t) / (1 - peak)) ** 1.4
        r = n * 0.5 * (1 - 0.5 * (t - peak) / (1 - peak))
    alpha = 200 * glow
    # The long rays, upright and level, turning a little as the glint goes.
    turn = t * 0.35
    d.polygon(polygon_star(c, c, 4, r, r * 0.14, -math.pi / 2 + turn),
              fill=(255, 226, 96, int(alpha)))
    # The short rays between them.
    d.polygon(polygon_star(c, c, 4, r * 0.5, r * 0.12, -math.pi / 4 + turn),
              fill=(255, 236, 140, int(alpha * 0.8)))
    # The core: white at its middle, golden at its edge.
    for k in range(4, 0, -1):
        cr = r * 0.1 * k
        d.ellipse([c - cr, c - cr, c + cr, c + cr],
                  fill=rgba(mix((255, 255, 245), (255, 222, 90), k / 4), alpha))
    return down(img, size, size)


def paint_ring_frame(i, frames, size):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    t = (i + 1) / (frames + 1)
    r = n * (0.2 + 0.28 * t)
    d.ellipse([n / 2 - r, n / 2 - r, n / 2 + r, n / 2 + r], outline=(255, 255, 200, int(230 * (1 - t) + 25)),
              width=SS * 3)
    return down(img, size, size)


def paint_open_frame(i, frames, size):
    """A gathered kind's marker opening. The strip plays from its last frame to its first and
    rests there, so the last frame is the closed marker's ring, the frames before it widen and
    fade, and the first is empty: an opened marker (and a kind not in play) shows nothing."""
    img = canvas(size, size)
    if i == 0:
        return down(img, size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    t = (frames - 1 - i) / max(frames - 2, 1)  # 0 at the last frame, 1 at the second
    r = n * (0.36 + 0.12 * t)
    alpha = int(235 * (1 - t) + 20)
    d.ellipse([n / 2 - r, n / 2 - r, n / 2 + r, n / 2 + r], outline=(255, 240, 150, alpha),
              width=SS * 3)
    for k in range(6):
        a = 2 * math.pi * k / 6 + t
        x, y = n / 2 + math.cos(a) * r, n / 2 + math.sin(a) * r
        s = SS * 2.5 * (1 - t) + SS
        d.ellipse([x - s, y - s, x + s, y + s], fill=(255, 255, 220, alpha))
    return down(img, size, size)


def paint_burst_frame(i, frames, size, seed):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    t = (i + 1) / frames
    rnd = random.Random(seed)
    for k in range(12):
        a = 2 * math.pi * k / 12 + rnd.uniform(-0.2, 0.2)
        r = n * 0.45 * t
        x, y = n / 2 + math.cos(a) * r, n / 2 + math.sin(a) * r
        s = n * 0.08 * (1.2 - t)
        d.ellipse([x - s, y - s, x + s, y + s], fill=(255, int(200 - 100 * t), 80, int(255 * (1 - t) + 40)))
    return down(img, size, size)


def paint_sparkle(size):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    for k in range(6, 0, -1):
        r = n / 2 * k / 6
        d.ellipse([n / 2 - r, n / 2 - r, n / 2 + r, n / 2 + r], fill=(255, 255, 230, int(255 * (1 - k / 7))))
    return down(img, size, size)


def paint_gem(size, colour):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    d.regular_polygon((n / 2, n / 2, n * 0.45), 6, fill=rgba(colour), outline=rgba(mix(colour, (0, 0, 0), 0.4)))
    d.regular_polygon((n / 2 - n * 0.08, n / 2 - n * 0.08, n * 0.15), 6, fill=(255, 255, 255, 120))
    return soft_shadow(down(img, size, size), (1, 1), 1, 90)


def paint_bonus_icon(bonus, size, seed):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    c = n / 2
    d.ellipse([SS, SS, n - SS, n - SS], fill=(255, 245, 215, 255), outline=(120, 80, 40, 255), width=SS * 2)
    if bonus == "bomb":
        d.ellipse([c - n * 0.25, c - n * 0.15, c + n * 0.25, c + n * 0.35], fill=(50, 50, 60, 255))
        d.line([(c, c - n * 0.15), (c + n * 0.15, c - n * 0.35)], fill=(200, 120, 40, 255), width=SS * 3)
    elif bonus == "sota":
        for k in range(7):
            a = 2 * math.pi * k / 6
            x, y = (c, c) if k == 6 else (c + math.cos(a) * n * 0.22, c + math.sin(a) * n * 0.22)
            d.regular_polygon((x, y, n * 0.11), 6, fill=(240, 180, 40, 255), outline=(140, 90, 20, 255))
    elif bonus == "lightning_bolt":
        pts = [(0.55, 0.1), (0.3, 0.55), (0.48, 0.55), (0.4, 0.9), (0.72, 0.42), (0.52, 0.42), (0.62, 0.1)]
        d.polygon([(x * n, y * n) for x, y in pts], fill=(250, 210, 40, 255), outline=(150, 100, 10, 255), width=SS)
    elif bonus == "x2":
        d.line([(c - n * 0.3, c - n * 0.2), (c - n * 0.05, c + n * 0.2)], fill=(200, 60, 60, 255), width=SS * 4)
        d.line([(c - n * 0.05, c - n * 0.2), (c - n * 0.3, c + n * 0.2)], fill=(200, 60, 60, 255), width=SS * 4)
        d.arc([c, c - n * 0.22, c + n * 0.28, c + n * 0.05], 180, 360 + 45, fill=(200, 60, 60, 255), width=SS * 3)
        d.line([(c + n * 0.02, c + n * 0.2), (c + n * 0.3, c + n * 0.2)], fill=(200, 60, 60, 255), width=SS * 3)
        d.line([(c + n * 0.25, c - n * 0.02), (c + n * 0.02, c + n * 0.2)], fill=(200, 60, 60, 255), width=SS * 3)
    elif bonus == "cut":
        for sx in (-1, 1):
            d.line([(c + sx * n * 0.25, c - n * 0.3), (c - sx * n * 0.15, c + n * 0.2)], fill=(120, 120, 140, 255), width=SS * 3)
            d.ellipse([c - sx * n * 0.15 - n * 0.1, c + n * 0.15, c - sx * n * 0.15 + n * 0.1, c + n * 0.35], outline=(200, 60, 60, 255), width=SS * 3)
    elif bonus == "whirl":
        pts = [(c + math.cos(t / 3) * t * n * 0.02, c + math.sin(t / 3) * t * n * 0.02) for t in range(0, 22)]
        d.line(pts, fill=(60, 140, 220, 255), width=SS * 3, joint="curve")
    elif bonus == "heal_all":
        d.rectangle([c - n * 0.08, c - n * 0.3, c + n * 0.08, c + n * 0.3], fill=(60, 180, 80, 255))
        d.rectangle([c - n * 0.3, c - n * 0.08, c + n * 0.3, c + n * 0.08], fill=(60, 180, 80, 255))
    return soft_shadow(down(img, size, size), (1, 1), 1, 90)


def gradient(w, h, top, bottom):
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
    a = np.array(top, np.float32)[None, None, :] * (1 - t) + np.array(bottom, np.float32)[None, None, :] * t
    return np.repeat(a, w, axis=1)


def paint_background(style, size, sky, seed, wells=()):
    w, h = size
    rnd = random.Random(seed)
    if style == "panel":
        # A parchment card in a wooden frame, a flower in every corner.
        img = paint_panel(size, (125, 90, 55), 245, seed)
        # A deep teal face: the screens write their texts in white.
        inner = paint_panel((w - 28, h - 28), (62, 108, 112), 255, seed + 1)
        img.paste(inner, (14, 14), inner)
        for i, (x, y) in enumerate([(0, 0), (w - 44, 0), (0, h - 44), (w - 44, h - 44)]):
            name, shape, colour = catalog.FLOWERS[(seed + i * 3) % 8]
            f = down(draw_flower(shape, colour, 44), 44, 44)
            img.paste(f, (x, y), f)
        # Player screens: the rim of a list lies around the list's rectangle, where the list's
        # selection bar (which spans the list's whole width) never covers it.
        for (x, y, ww, hh) in wells:
            rim = canvas(w, h)
            ImageDraw.Draw(rim).rounded_rectangle(
                [(x - 3) * SS, (y - 3) * SS, (x + ww + 3) * SS - 1, (y + hh + 3) * SS - 1],
                5 * SS, outline=(90, 60, 30, 255), width=3 * SS)
            img = Image.alpha_composite(img, down(rim, w, h))
        return img
    ground = mix(sky, (90, 150, 60), 0.7)
    arr = gradient(w, h, mix(sky, (255, 255, 255), 0.3), sky)
    horizon = int(h * 0.55)
    arr[horizon:] = gradient(w, h - horizon, ground, mix(ground, (40, 70, 30), 0.5))
    img = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
    # Hills and scattered flowers, drawn at twice the size.
    big = Image.new("RGBA", (w * 2, h * 2), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    for k in range(4):
        cx = rnd.uniform(0, w * 2)
        r = rnd.uniform(w * 0.4, w * 0.9)
        d.ellipse([cx - r, horizon * 2 - r * 0.25, cx + r, horizon * 2 + r * 0.5],
                  fill=rgba(mix(ground, (40, 90, 40), 0.15 * k), 180))
    if style != "board":
        for _ in range(90):
            x, y = rnd.uniform(0, w * 2), rnd.uniform(horizon * 2 + 20, h * 2)
            col = catalog.FLOWERS[rnd.randrange(8)][2]
            s = rnd.uniform(3, 7) * (y / (h * 2))
            d.ellipse([x - s, y - s, x + s, y + s], fill=rgba(col, 220))
    for _ in range(3):  # clouds
        x, y = rnd.uniform(0, w * 2), rnd.uniform(20, horizon)
        for j in range(4):
            r = rnd.uniform(30, 60)
            d.ellipse([x + j * 40 - r, y - r * 0.6, x + j * 40 + r, y + r * 0.6], fill=(255, 255, 255, 150))
    img = Image.alpha_composite(img, big.resize((w, h), Image.LANCZOS))
    return img


def blob(cx, cy, rx, ry, rnd, points=72, wobble=0.09):
    """A closed outline around an ellipse, its radius waved by two seeded harmonics."""
    p1, p2 = rnd.uniform(0, 2 * math.pi), rnd.uniform(0, 2 * math.pi)
    out = []
    for i in range(points):
        a = 2 * math.pi * i / points
        r = 1 + wobble * math.sin(3 * a + p1) + wobble * 0.6 * math.sin(5 * a + p2)
        out.append((cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)))
    return out


def scaled(points, cx, cy, k):
    return [(cx + (x - cx) * k, cy + (y - cy) * k) for x, y in points]


def paint_lake(d, cx, cy, rx, ry, rnd):
    """A lake seen from above: a sandy shore, shallow water darkening to the deep middle, light
    ripples, lily pads and reeds at its edge. Coordinates are those of the drawing."""
    outline = blob(cx, cy, rx, ry, rnd)
    d.polygon(scaled(outline, cx, cy, 1.07), fill=(196, 182, 128, 255))
    d.polygon(scaled(outline, cx, cy, 1.03), fill=(150, 160, 110, 255))
    steps = 32
    for k in range(steps):
        t = k / (steps - 1)
        d.polygon(scaled(outline, cx + rx * 0.05 * t, cy + ry * 0.08 * t, 1 - 0.62 * t),
                  fill=rgba(mix((120, 186, 218), (46, 100, 165), t)))
    for _ in range(9):  # ripples: short light arcs
        x = cx + rnd.uniform(-0.6, 0.6) * rx
        y = cy + rnd.uniform(-0.55, 0.55) * ry
        r = rnd.uniform(0.08, 0.16) * rx
        d.arc([x - r, y - r * 0.35, x + r, y + r * 0.35], 200, 340, fill=(225, 242, 255, 170),
              width=max(2, int(rx / 90)))
    for _ in range(6):  # lily pads near the shore
        a = rnd.uniform(0, 2 * math.pi)
        x, y = cx + math.cos(a) * rx * 0.78, cy + math.sin(a) * ry * 0.74
        r = rx * rnd.uniform(0.035, 0.05)
        d.pieslice([x - r, y - r * 0.8, x + r, y + r * 0.8], 20, 340, fill=(70, 140, 60, 255))
        if rnd.random() < 0.5:
            d.ellipse([x - r * 0.3, y - r * 0.3, x + r * 0.3, y + r * 0.3], fill=(245, 200, 220, 255))
    for _ in range(5):  # reeds in tufts on the shore
        a = rnd.uniform(0, 2 * math.pi)
        x, y = cx + math.cos(a) * rx * 1.04, cy + math.sin(a) * ry * 1.04
        for j in range(5):
            h = rx * rnd.uniform(0.06, 0.1)
            dx = (j - 2) * rx * 0.012
            d.line([(x + dx, y), (x + dx * 2.2, y - h)], fill=(60, 100, 40, 255),
                   width=max(2, int(rx / 120)))
            d.ellipse([x + dx * 2.2 - 3, y - h - 6, x + dx * 2.2 + 3, y - h + 4],
                      fill=(110, 75, 40, 255))


def paint_tree(d, x, y, r, rnd, conifer):
    """A tree standing at (x, y) on the map, lit from the upper left: its shadow on the grass,
    the trunk, and a crown of overlapping leaf clusters (or the tiers of a conifer)."""
    d.ellipse([x - r * 0.55, y - r * 0.22, x + r * 1.25, y + r * 0.28], fill=(40, 70, 35, 110))
    d.rectangle([x - r * 0.11, y - r * 0.9, x + r * 0.11, y + r * 0.05], fill=(104, 72, 44, 255))
    d.rectangle([x - r * 0.11, y - r * 0.9, x - r * 0.02, y + r * 0.05], fill=(132, 96, 60, 255))
    if conifer:
        dark, mid, light = (30, 80, 52), (44, 108, 66), (76, 140, 86)
        for k in range(3):
            top = y - r * (1.0 + 0.55 * k) - r * 0.9
            half = r * (0.85 - 0.2 * k)
            base = y - r * (0.55 + 0.55 * k)
            d.polygon([(x, top), (x + half, base), (x - half, base)], fill=rgba(dark))
            d.polygon([(x, top), (x + half * 0.15, base), (x - half, base)], fill=rgba(mid))
            d.line([(x - half * 0.2, top + (base - top) * 0.35), (x - half * 0.7, base - r * 0.05)],
                   fill=rgba(light), width=max(2, int(r / 8)))
        return
    green = rnd.choice([(42, 104, 48), (54, 116, 44), (38, 96, 60)])
    cy = y - r * 1.35
    clusters = [(rnd.uniform(-0.45, 0.45) * r, rnd.uniform(-0.35, 0.35) * r,
                 rnd.uniform(0.5, 0.68) * r) for _ in range(6)]
    for dx, dy, cr in clusters:  # the crown's shade
        d.ellipse([x + dx - cr, cy + dy - cr, x + dx + cr, cy + dy + cr],
                  fill=rgba(mix(green, (10, 30, 15), 0.35)))
    for dx, dy, cr in clusters:  # its body, shifted towards the light
        d.ellipse([x + dx - cr * 0.86 - r * 0.06, cy + dy - cr * 0.86 - r * 0.08,
                   x + dx + cr * 0.86 - r * 0.06, cy + dy + cr * 0.86 - r * 0.08], fill=rgba(green))
    for dx, dy, cr in clusters:  # the lit side of each cluster
        hr = cr * 0.55
        hx, hy = x + dx - cr * 0.3, cy + dy - cr * 0.35
        d.ellipse([hx - hr, hy - hr, hx + hr, hy + hr],
                  fill=rgba(mix(green, (170, 210, 110), 0.25), 150))
    for _ in range(14):  # leaves catching the light, and gaps in the shade
        a, t = rnd.uniform(0, 2 * math.pi), rnd.uniform(0.1, 0.85)
        lx, ly = x + math.cos(a) * r * 0.75 * t, cy + math.sin(a) * r * 0.6 * t
        lr = r * rnd.uniform(0.05, 0.09)
        lit = math.cos(a) + math.sin(a) < 0
        d.ellipse([lx - lr, ly - lr, lx + lr, ly + lr],
                  fill=rgba(mix(green, (200, 230, 140) if lit else (10, 40, 20), 0.45), 180))


def paint_map(seed):
    w, h = catalog.MAP_SIZE
    rnd = random.Random(seed)
    arr = gradient(w, h, (150, 200, 110), (100, 160, 80))
    # Meadow texture: soft patches of lighter and darker grass.
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    for _ in range(5):
        fx, fy = rnd.uniform(0.004, 0.012), rnd.uniform(0.004, 0.012)
        px, py = rnd.uniform(0, 6.3), rnd.uniform(0, 6.3)
        arr += (np.sin(xx * fx + px) * np.sin(yy * fy + py) * 7)[:, :, None]
    img = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
    k = 2  # drawn at twice the size, then scaled down
    big = Image.new("RGBA", (w * k, h * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    # A winding path through the locations (map spots are in screen units of 800 x 600).
    sx, sy = w / 800, h / 600
    pts = [(x * sx, y * sy) for _, (x, y), _ in catalog.LOCATIONS]
    d.line([(x * k, y * k) for x, y in pts], fill=(170, 140, 90, 255), width=18 * k,
           joint="curve")
    d.line([(x * k, y * k) for x, y in pts], fill=(206, 178, 118, 255), width=13 * k,
           joint="curve")
    lake = (w * 0.475, h * 0.365, w * 0.125, h * 0.085)
    paint_lake(d, lake[0] * k, lake[1] * k, lake[2] * k, lake[3] * k, rnd)

    def clear_of_things(x, y, r):
        if ((x - lake[0]) / (lake[2] * 1.15 + r)) ** 2 + ((y - lake[1]) / (lake[3] * 1.2 + r)) ** 2 < 1:
            return False
        if any(math.hypot(x - px, y - py) < 48 + r for px, py in pts):
            return False
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):  # distance to each stretch of the path
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
            if math.hypot(x - ax - vx * t, y - ay - vy * t) < 16 + r:
                return False
        return True

    trees = []
    while len(trees) < 60:
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(12, 24)
        if clear_of_things(x, y, r):
            trees.append((x, y, r, rnd.random() < (0.7 if y < h * 0.35 else 0.25)))
    for x, y, r, conifer in sorted(trees, key=lambda t: t[1]):  # the nearer over the farther
        paint_tree(d, x * k, y * k, r * k, rnd, conifer)
    img = Image.alpha_composite(img, big.resize((w, h), Image.LANCZOS))
    return img


def paint_location_icon(sky, seed):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    n = 64 * SS
    d.ellipse([SS * 2, SS * 2, n - SS * 2, n - SS * 2], fill=rgba(sky), outline=(255, 250, 220, 255), width=SS * 3)
    d.polygon([(n * 0.2, n * 0.7), (n * 0.45, n * 0.35), (n * 0.7, n * 0.7)], fill=(70, 130, 60, 255))
    return soft_shadow(down(img, 64, 64), (2, 2), 2, 100)


# Logo screens: full-window pictures (the fader shows a logo over the whole window), a dark
# garden-night ground that the fade from black flows into, a wreath of flowers and the name.
LOGOS = {
    "publisher_large": ([("Kestrova", True), ("presents", False)], "star5", (250, 200, 40),
                        (28, 44, 70)),
    "publisher2_large": ([("in the garden with", False), ("Vorna Works", True)], "trefoil",
                         (150, 80, 200), (40, 34, 66)),
    "developer_large": ([("a game grown by the", False), ("Petalis team", True)], "lotus",
                        (245, 120, 180), (26, 56, 44)),
}


def paint_logo(name, seed):
    from PIL import ImageFont
    from gen_fonts import face_path
    w, h = catalog.SCREEN_W, catalog.SCREEN_H
    lines, shape, colour, ground = LOGOS[name]
    # A radial glow from the ground colour at the middle to near black at the corners.
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    r = np.sqrt(((xx - w / 2) / (w * 0.62)) ** 2 + ((yy - h * 0.42) / (h * 0.62)) ** 2)
    t = np.clip(r, 0, 1)[:, :, None]
    centre = np.array(mix(ground, (255, 255, 255), 0.12), np.float32)
    rim = np.array(mix(ground, (0, 0, 0), 0.85), np.float32)
    rgb = centre * (1 - t) + rim * t
    img = Image.fromarray(np.dstack([rgb, np.full((h, w), 255.0)]).astype(np.uint8), "RGBA")
    # The wreath: the eight flowers round the emblem flower.
    cx, cy, ring = w // 2, int(h * 0.40), 118
    for i, (_, fshape, fcolour) in enumerate(catalog.FLOWERS):
        a = 2 * math.pi * i / len(catalog.FLOWERS) - math.pi / 2
        f = soft_shadow(down(draw_flower(fshape, fcolour, 60), 60, 60), (2, 3), 3, 120)
        img.alpha_composite(f, (int(cx + ring * math.cos(a)) - f.width // 2,
                                int(cy + ring * math.sin(a)) - f.height // 2))
    emblem = soft_shadow(down(draw_flower(shape, colour, 150), 150, 150), (3, 4), 4, 130)
    img.alpha_composite(emblem, (cx - emblem.width // 2, cy - emblem.height // 2))
    d = ImageDraw.Draw(img)
    small = ImageFont.truetype(face_path("DejaVuSans.ttf"), 24)
    large = ImageFont.truetype(face_path("DejaVuSans-Bold.ttf"), 56)
    y = int(h * 0.69)
    for text, big in lines:
        font = large if big else small
        tw = d.textlength(text, font=font)
        d.text(((w - tw) / 2, y), text, font=font,
               fill=rgba(mix(colour, (255, 255, 255), 0.7) if big else (225, 230, 220)),
               stroke_width=2 if big else 0, stroke_fill=rgba(mix(ground, (0, 0, 0), 0.6)))
        y += 72 if big else 38
    return img.convert("RGB").convert("RGBA")


def paint_fairy(i, frames, colour, fly):
    """The fairy in her bower: a moonlit glade framed by a wreath of leaves and small flowers,
    the fairy hovering in it with veined wings, a petal skirt of her colour and a star wand.
    Standing she bobs gently and her wings flutter; flying she rises and falls further, her
    wings beat wide and sparkles trail below her. The frame is the panel's size."""
    w, h = 120, 160
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    n = SS
    t = 2 * math.pi * i / frames
    # The bower: a glade of deep night blue, lighter towards the moon, in a leafy wreath.
    cx, cy, rx, ry = 60, 78, 54, 72
    glade = Image.new("RGBA", img.size, (0, 0, 0, 0))
    gd = ImageDraw.Draw(glade)
    for k in range(12, 0, -1):
        f = k / 12
        col = mix((150, 190, 220), (30, 50, 90), f)
        gd.ellipse([(cx - rx * f) * n, (cy - 30 - (ry - 30) * f) * n, (cx + rx * f) * n,
                    (cy - 30 + (ry + 30) * f) * n], fill=rgba(col, 235))
    # Grass at the bower's foot.
    gd.chord([(cx - rx - 10) * n, (cy + ry - 40) * n, (cx + rx + 10) * n, (cy + ry + 30) * n],
             180, 360, fill=(60, 110, 60, 255))
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).ellipse([(cx - rx) * n, (cy - ry) * n, (cx + rx) * n, (cy + ry) * n],
                                 fill=255)
    img.paste(glade, (0, 0), mask)
    d = ImageDraw.Draw(img)
    # The moon behind the fairy.
    d.ellipse([74 * n, 18 * n, 96 * n, 40 * n], fill=(250, 245, 210, 230))
    rnd = random.Random(7)
    for _ in range(14):
        sx, sy = rnd.uniform(20, 100), rnd.uniform(16, 90)
        if (sx - cx) ** 2 / rx ** 2 + (sy - cy) ** 2 / ry ** 2 < 0.8:
            a = 150 + 100 * abs(math.sin(t + sx))
            d.ellipse([(sx - 0.8) * n, (sy - 0.8) * n, (sx + 0.8) * n, (sy + 0.8) * n],
                      fill=(255, 255, 230, int(a)))
    # The wreath: leaves along the rim, a small flower now and then.
    for k in range(36):
        a = 2 * math.pi * k / 36
        px, py = cx + math.cos(a) * rx, cy + math.sin(a) * ry
        lx, ly = math.cos(a + 1.2) * 6, math.sin(a + 1.2) * 6
        leaf = mix((70, 140, 60), (30, 90, 40), (k % 3) / 2)
        d.polygon([((px - lx) * n, (py - ly) * n), ((px + ly * 0.5) * n, (py - lx * 0.5) * n),
                   ((px + lx) * n, (py + ly) * n), ((px - ly * 0.5) * n, (py + lx * 0.5) * n)],
                  fill=rgba(leaf), outline=(25, 60, 25, 255))
        if k % 6 == 2:
            petal_ring(d, px * n, py * n, 5, 2.6 * n, 2.2 * n, rgba(mix(colour, (255, 255, 255), 0.5)))
            d.ellipse([(px - 1.5) * n, (py - 1.5) * n, (px + 1.5) * n, (py + 1.5) * n],
                      fill=(250, 220, 90, 255))
    # The fairy.
    bob = math.sin(t) * (8 if fly else 3)
    beat = abs(math.sin(t * (2 if fly else 1)))
    fx, fy = 60, 80 + bob
    wing_fill, wing_line = (225, 245, 255, 150), (170, 200, 235, 230)
    for sx in (-1, 1):
        span = 14 + 18 * (beat if fly else 0.6 + 0.4 * beat)
        upper = [(fx, fy - 14), (fx + sx * span, fy - 40), (fx + sx * (span + 6), fy - 24),
                 (fx + sx * 4, fy - 8)]
        lower = [(fx, fy - 8), (fx + sx * span * 0.8, fy + 2), (fx + sx * span * 0.5, fy + 12),
                 (fx + sx * 3, fy - 2)]
        for wing in (upper, lower):
            d.polygon([(x * n, y * n) for x, y in wing], fill=wing_fill, outline=wing_line,
                      width=n)
        d.line([(fx * n, (fy - 12) * n), ((fx + sx * span) * n, (fy - 36) * n)],
               fill=wing_line, width=n)
    # Skirt: overlapping petals of her colour, lighter on top.
    dress, dark = rgba(colour), rgba(mix(colour, (40, 20, 40), 0.45))
    for k, (dx, dy) in enumerate([(-11, 14), (11, 14), (-6, 18), (6, 18), (0, 20)]):
        d.polygon([(fx * n, (fy - 2) * n), ((fx + dx - 6) * n, (fy + dy) * n),
                   ((fx + dx) * n, (fy + dy + 6) * n), ((fx + dx + 6) * n, (fy + dy) * n)],
                  fill=rgba(mix(colour, (255, 255, 255), 0.08 * k)), outline=dark, width=n)
    # Bodice, arms, legs.
    d.rounded_rectangle([(fx - 5) * n, (fy - 12) * n, (fx + 5) * n, (fy + 2) * n], 3 * n,
                        fill=dress, outline=dark, width=n)
    skin_tone, skin_line = (255, 224, 196, 255), (180, 120, 90, 255)
    for sx in (-1, 1):
        d.line([((fx + sx * 2) * n, (fy + 20) * n), ((fx + sx * 3) * n, (fy + 32) * n)],
               fill=skin_tone, width=2 * n)
    d.line([((fx - 5) * n, (fy - 10) * n), ((fx - 13) * n, (fy + 2) * n)], fill=skin_tone,
           width=2 * n)
    wand_x, wand_y = fx + 16, fy - 22
    d.line([((fx + 5) * n, (fy - 10) * n), ((fx + 12) * n, (fy - 14) * n)], fill=skin_tone,
           width=2 * n)
    d.line([((fx + 11) * n, (fy - 12) * n), (wand_x * n, wand_y * n)], fill=(200, 170, 90, 255),
           width=n)
    glow = 4 + 1.5 * math.sin(t * 2)
    d.ellipse([(wand_x - glow) * n, (wand_y - glow) * n, (wand_x + glow) * n,
               (wand_y + glow) * n], fill=(255, 250, 200, 90))
    d.polygon(polygon_star(wand_x * n, wand_y * n, 5, 4 * n, 1.8 * n), fill=(255, 230, 90, 255),
              outline=(190, 140, 30, 255))
    # Head and hair.
    d.ellipse([(fx - 7) * n, (fy - 28) * n, (fx + 7) * n, (fy - 13) * n], fill=skin_tone,
              outline=skin_line, width=n)
    hair = rgba(mix(colour, (120, 70, 30), 0.6))
    d.pieslice([(fx - 8) * n, (fy - 30) * n, (fx + 8) * n, (fy - 16) * n], 180, 360, fill=hair)
    d.ellipse([(fx + 4) * n, (fy - 27) * n, (fx + 10) * n, (fy - 17) * n], fill=hair)
    for sx in (-1, 1):
        d.ellipse([(fx + sx * 3 - 1) * n, (fy - 22) * n, (fx + sx * 3 + 1) * n, (fy - 20) * n],
                  fill=(50, 40, 60, 255))
    d.arc([(fx - 3) * n, (fy - 21) * n, (fx + 3) * n, (fy - 16) * n], 20, 160,
          fill=(190, 80, 90, 255), width=n)
    # A tiara of her colour.
    d.polygon(polygon_star(fx * n, (fy - 30) * n, 3, 3 * n, 1.5 * n),
              fill=rgba(mix(colour, (255, 255, 255), 0.4)))
    if fly:
        for k in range(5):
            px = fx + math.sin(t * 3 + k * 1.7) * 10
            py = fy + 34 + k * 6
            r = 2.2 - k * 0.3
            d.ellipse([(px - r) * n, (py - r) * n, (px + r) * n, (py + r) * n],
                      fill=(255, 250, 210, 230 - k * 35))
    return soft_shadow(down(img, w, h), (1, 2), 2, 80)


def paint_bind(number, size):
    """A bewitched knot of thorny vine with a violet glow: one of the fairy's bonds."""
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    c = n / 2
    for k in range(6, 0, -1):
        r = c * k / 6
        d.ellipse([c - r, c - r, c + r, c + r], fill=(200, 120, 255, int(200 * (1 - k / 7))))
    a0 = number * 0.7
    for k in range(3):
        a = a0 + k * math.pi / 3
        dx, dy = math.cos(a) * n * 0.36, math.sin(a) * n * 0.36
        d.ellipse([c - abs(dx) - n * 0.1, c - abs(dy) - n * 0.1, c + abs(dx) + n * 0.1,
                   c + abs(dy) + n * 0.1], outline=(40, 90, 30, 255), width=max(SS, n // 8))
    for k in range(5):
        a = a0 + 2 * math.pi * k / 5
        x, y = c + math.cos(a) * n * 0.32, c + math.sin(a) * n * 0.32
        d.polygon([(x, y), (x + math.cos(a + 0.4) * n * 0.14, y + math.sin(a + 0.4) * n * 0.14),
                   (x + math.cos(a) * n * 0.05, y + math.sin(a) * n * 0.05)],
                  fill=(120, 70, 40, 255))
    d.ellipse([c - n * 0.09, c - n * 0.09, c + n * 0.09, c + n * 0.09], fill=(230, 180, 255, 255))
    return down(img, size, size)


def paint_buyer(number, seed):
    w, h = 80, 110
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    n = SS
    coat = [(120, 90, 170), (70, 140, 120), (190, 110, 70)][(number - 1) % 3]
    d.rounded_rectangle([18 * n, 48 * n, 62 * n, 108 * n], 10 * n, fill=rgba(coat), outline=(50, 30, 20, 255), width=2 * n)
    d.ellipse([24 * n, 12 * n, 56 * n, 46 * n], fill=(250, 215, 185, 255), outline=(120, 80, 50, 255), width=2 * n)
    d.ellipse([31 * n, 25 * n, 35 * n, 29 * n], fill=(40, 30, 20, 255))
    d.ellipse([45 * n, 25 * n, 49 * n, 29 * n], fill=(40, 30, 20, 255))
    d.arc([33 * n, 28 * n, 47 * n, 38 * n], 20, 160, fill=(150, 60, 50, 255), width=2 * n)
    d.pieslice([20 * n, 4 * n, 60 * n, 30 * n], 180, 360, fill=rgba(mix(coat, (0, 0, 0), 0.3)))
    return soft_shadow(down(img, w, h), (2, 2), 2, 90)


def paint_comb(kind, seed):
    cells = {"small": 3, "quadro": 4, "penta": 5, "large": 7}[kind]
    w, h = 96, 80
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    n = SS
    spots = [(30, 26), (54, 26), (42, 46), (66, 46), (18, 46), (30, 66), (54, 66)][:cells]
    for x, y in spots:
        d.regular_polygon((x * n, y * n, 13 * n), 6, fill=(245, 190, 60, 255), outline=(150, 100, 20, 255))
    return soft_shadow(down(img, w, h), (1, 2), 2, 90)


def paint_card(open_, shape, colour, seed, squeeze=1.0):
    w, h = 64, 80
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    n = SS
    cw = max(2, int(60 * squeeze))
    x0 = (w - cw) // 2
    face = (255, 250, 235) if open_ else (110, 150, 90)
    d.rounded_rectangle([x0 * n, 2 * n, (x0 + cw) * n, 78 * n], 8 * n, fill=rgba(face), outline=(80, 60, 30, 255), width=2 * n)
    out = down(img, w, h)
    if open_ and cw > 20:
        f = down(draw_flower(shape, colour, 48), max(1, int(48 * squeeze)), 48)
        out.paste(f, ((w - f.size[0]) // 2, 16), f)
    elif not open_:
        dd = ImageDraw.Draw(out)
        dd.regular_polygon((32, 40, 14), 6, outline=(230, 240, 200, 255))
    return out


def paint_talk_icon(size):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    d.rounded_rectangle([SS * 2, SS * 2, n - SS * 2, n * 0.75], n // 6, fill=(255, 255, 240, 255), outline=(90, 60, 30, 255), width=SS * 2)
    d.polygon([(n * 0.3, n * 0.72), (n * 0.25, n * 0.95), (n * 0.5, n * 0.72)], fill=(255, 255, 240, 255))
    for k in range(3):
        d.ellipse([n * (0.25 + 0.2 * k), n * 0.35, n * (0.33 + 0.2 * k), n * 0.43], fill=(90, 60, 30, 255))
    return down(img, size, size)


def paint_skull(size):  # a withered flower head, the dead-limit sign
    img = draw_flower("daisy", (200, 200, 190), size)
    return down(state_variant(img, "dead", 7), size, size)


# The tooltip frames are cut into nine pieces by their borders (see TOOLTIP_FRAMES in
# catalog.py): the corners keep their size, the edges and the centre stretch. A balloon's tail
# lies wholly in its bottom right corner piece, its tip TAIL_TIP pixels left of the right edge.
# A frame with a top margin keeps that many clear rows above its body (in its top corner pieces).
def paint_tooltip_frame(warm, balloon, dark=False, top_margin=0):
    face = (255, 248, 220) if warm else (250, 250, 250)
    edge = (120, 90, 50)
    if dark:
        # The buyers write their wishes and prizes in white: their balloons are dark.
        face, edge = (112, 78, 48), (60, 38, 20)
    w, h = (40, 52) if balloon else (36, 36)
    body = h - 16 if balloon else h
    m = top_margin * SS
    img = canvas(w, h + top_margin)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([SS, m + SS, w * SS - SS, m + body * SS - SS], 8 * SS,
                        fill=rgba(face, 245), outline=rgba(edge, 255), width=SS * 2)
    if balloon:
        tip = (w - 12) * SS
        base = m + (body - 3) * SS
        end = m + h * SS - SS
        d.polygon([(18 * SS, base), (32 * SS, base), (tip, end)], fill=rgba(face, 245))
        d.line([(18 * SS, base + SS), (tip, end), (32 * SS, base + SS)],
               fill=rgba(edge, 255), width=SS * 2)
    return down(img, w, h + top_margin)


def paint_arrow(direction, face, size=18):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    col = {"normal": (200, 170, 110), "active": (240, 210, 140), "selected": (160, 130, 80)}.get(face, (200, 170, 110))
    d.rounded_rectangle([0, 0, n - 1, n - 1], n // 5, fill=rgba(col))
    if direction in ("up", "down"):
        pts = [(n * 0.2, n * 0.65), (n * 0.5, n * 0.3), (n * 0.8, n * 0.65)] if direction == "up" else \
              [(n * 0.2, n * 0.35), (n * 0.5, n * 0.7), (n * 0.8, n * 0.35)]
    else:
        pts = [(n * 0.65, n * 0.2), (n * 0.3, n * 0.5), (n * 0.65, n * 0.8)] if direction == "prev" else \
              [(n * 0.35, n * 0.2), (n * 0.7, n * 0.5), (n * 0.35, n * 0.8)]
    d.polygon(pts, fill=(80, 50, 20, 255))
    return down(img, size, size)


def paint_check_box(face, checked):
    img = canvas(28, 28)
    d = ImageDraw.Draw(img)
    n = 28 * SS
    fill = {"normal": (255, 250, 230), "active": (255, 240, 190), "selected": (235, 220, 180),
            "disabled": (200, 200, 200)}[face]
    d.rounded_rectangle([SS * 2, SS * 2, n - SS * 2, n - SS * 2], SS * 4, fill=rgba(fill),
                        outline=(100, 70, 30, 255), width=SS * 2)
    if checked:
        d.line([(n * 0.25, n * 0.5), (n * 0.45, n * 0.72), (n * 0.78, n * 0.28)], fill=(60, 150, 60, 255), width=SS * 3)
    return down(img, 28, 28)


def paint_spinner(i, frames, size):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    for k in range(8):
        a = 2 * math.pi * k / 8
        x, y = n / 2 + math.cos(a) * n * 0.35, n / 2 + math.sin(a) * n * 0.35
        alpha = 255 if (k - i) % 8 == 0 else 90
        col = catalog.FLOWERS[k][2]
        d.ellipse([x - n * 0.09, y - n * 0.09, x + n * 0.09, y + n * 0.09], fill=rgba(col, alpha))
    return down(img, size, size)


def paint_lightning(i):
    w, h = 64, 128
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    rnd = random.Random(100 + i)
    x, y = w * SS / 2, 0
    pts = [(x, y)]
    while y < h * SS:
        y += rnd.uniform(10, 24) * SS
        x = w * SS / 2 + rnd.uniform(-16, 16) * SS
        pts.append((x, y))
    d.line(pts, fill=(255, 255, 200, 255), width=SS * 3)
    return down(img, w, h)


def paint_picture(sky, size, seed, motif=None):
    """A start-location page's picture: a landscape under the location's sky with the page's
    own motif in front: "bloom" (the garden in flower), "wind" (a cold wind carrying flowers
    away), "gather" (a basket filling again) or "flower:N" (flower kind N, a location's own)."""
    w, h = size
    if motif == "wind":
        sky = mix(sky, (150, 160, 185), 0.6)
    img = paint_background("level", size, sky, seed)
    rnd = random.Random(seed)
    layer = canvas(w, h)
    d = ImageDraw.Draw(layer)

    def flower(kind, px, x, y):
        name, shape, colour = catalog.FLOWERS[kind % 8]
        f = down(draw_flower(shape, colour, px), px, px)
        img.paste(f, (int(x - px / 2), int(y - px / 2)), f)

    def stem(x, top, bottom):
        d.line([x * SS, top * SS, x * SS, bottom * SS], fill=(60, 120, 50, 255), width=SS * 3)

    if motif == "bloom":
        for i in range(7):
            x = w * (i + 0.5) / 7
            y = h * rnd.uniform(0.55, 0.7)
            stem(x, y, h - 4)
        img.alpha_composite(down(layer, w, h))
        for i in range(7):
            flower(i, 44, w * (i + 0.5) / 7, h * rnd.uniform(0.5, 0.65))
    elif motif == "wind":
        for k in range(4):
            y0 = h * (0.15 + 0.15 * k) * SS
            pts = [(x * SS, y0 + math.sin(x / 30.0 + k) * 10 * SS) for x in range(0, w + 1, 8)]
            d.line(pts, fill=(255, 255, 255, 170), width=SS * 2)
        img.alpha_composite(down(layer, w, h))
        for i in range(6):
            flower(rnd.randrange(8), rnd.randint(22, 34), w * (0.2 + 0.13 * i),
                   h * rnd.uniform(0.15, 0.6))
    elif motif == "gather":
        bx, by, bw, bh = w * 0.3, h * 0.58, w * 0.4, h * 0.3
        for i in range(5):
            flower(i * 2, 40, bx + bw * (0.1 + 0.2 * i), by - 6)
        d.rounded_rectangle([bx * SS, by * SS, (bx + bw) * SS, (by + bh) * SS], SS * 10,
                            fill=(170, 110, 50, 255), outline=(100, 60, 25, 255), width=SS * 3)
        for k in range(1, 4):
            yy = (by + bh * k / 4) * SS
            d.line([bx * SS, yy, (bx + bw) * SS, yy], fill=(120, 75, 35, 255), width=SS * 2)
        d.arc([(bx + bw * 0.15) * SS, (by - bh * 0.8) * SS, (bx + bw * 0.85) * SS,
               (by + bh * 0.4) * SS], 180, 360, fill=(120, 75, 35, 255), width=SS * 4)
        img.alpha_composite(down(layer, w, h))
    elif motif and motif.startswith("flower:"):
        stem(w / 2, h * 0.5, h - 4)
        img.alpha_composite(down(layer, w, h))
        flower(int(motif[7:]), min(w, h) // 2, w / 2, h * 0.42)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=(90, 60, 30, 255), width=3)
    return img


def paint_path(size, centre, radius, turns, angle_end, stretch=1.0):
    """A positions path: a spiral from the centre outwards, clockwise on the screen, ending at
    the angle given. Each pixel it passes is opaque and one step brighter than the one before
    (the value 0x000001 upwards in red, green and blue), so its value orders the path."""
    w, h = size
    r0, r1 = radius
    a1 = angle_end
    a0 = a1 - 2 * math.pi * turns
    steps = int(40 * r1 * turns) + 100
    order, seen = [], set()
    for i in range(steps + 1):
        t = i / steps
        r = r0 + (r1 - r0) * t
        a = a0 + (a1 - a0) * t
        x = int(round(centre[0] + r * stretch * math.cos(a)))
        y = int(round(centre[1] + r * math.sin(a)))
        if 0 <= x < w and 0 <= y < h and (x, y) not in seen:
            seen.add((x, y))
            order.append((x, y))
    px = np.zeros((h, w, 4), np.uint8)
    for n, (x, y) in enumerate(order, 1):
        px[y, x] = ((n >> 16) & 255, (n >> 8) & 255, n & 255, 255)
    return Image.fromarray(px, "RGBA")


def paint_exclamation():
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    n = 32 * SS
    d.ellipse([SS, SS, n - SS, n - SS], fill=(250, 200, 50, 255), outline=(140, 90, 10, 255), width=SS * 2)
    d.rounded_rectangle([n * 0.43, n * 0.18, n * 0.57, n * 0.62], SS * 2, fill=(90, 50, 10, 255))
    d.ellipse([n * 0.42, n * 0.7, n * 0.58, n * 0.86], fill=(90, 50, 10, 255))
    return down(img, 32, 32)


def paint_title():
    """The game's title picture: a garland of the eight flowers over a ribbon."""
    w, h = 480, 150
    img = paint_panel((w, h), (250, 235, 200), 235, 3)
    for i, (name, shape, colour) in enumerate(catalog.FLOWERS):
        f = down(draw_flower(shape, colour, 56), 56, 56)
        img.paste(f, (16 + i * 57, 8 + (i % 2) * 10), f)
    ribbon = canvas(w, 60)
    d = ImageDraw.Draw(ribbon)
    d.rounded_rectangle([SS * 20, SS * 6, (w - 20) * SS, 54 * SS], SS * 20, fill=(200, 90, 120, 255),
                        outline=(120, 40, 70, 255), width=SS * 3)
    ribbon = down(ribbon, w, 60)
    img.paste(ribbon, (0, 84), ribbon)
    from PIL import ImageFont
    from gen_fonts import face_path
    font = ImageFont.truetype(face_path("DejaVuSans-Bold.ttf"), 40)
    td = ImageDraw.Draw(img)
    text = "Petalis"
    tw = td.textlength(text, font=font)
    td.text(((w - tw) / 2, 90), text, font=font, fill=(255, 245, 220, 255), stroke_width=2,
            stroke_fill=(110, 40, 60, 255))
    return img


def paint_decor():
    """The level screen's decoration: a vine along the top with small flowers on it."""
    w, h = 800, 60
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    pts = [(x * SS, (22 + 10 * math.sin(x / 40.0)) * SS) for x in range(0, w + 1, 8)]
    d.line(pts, fill=(70, 130, 60, 255), width=SS * 5, joint="curve")
    img = down(img, w, h)
    for i in range(9):
        name, shape, colour = catalog.FLOWERS[i % 8]
        f = down(draw_flower(shape, colour, 30), 30, 30)
        x = 40 + i * 90
        img.paste(f, (x - 15, int(22 + 10 * math.sin(x / 40.0)) - 12), f)
    return img


# The balloons' close button ("root/dagger"). The tutorial balloons keep 23 pixels at the right
# of their text for it: 18 pixels leave the text 5 clear of it, as every other balloon keeps.
CLOSE_BUTTON_SIZE = 18


def paint_close_button():
    s = CLOSE_BUTTON_SIZE
    img = canvas(s, s)
    d = ImageDraw.Draw(img)
    n = s * SS
    d.ellipse([SS, SS, n - SS, n - SS], fill=(220, 90, 70, 255), outline=(110, 40, 30, 255), width=SS * 2)
    d.line([(n * 0.3, n * 0.3), (n * 0.7, n * 0.7)], fill=(255, 255, 255, 255), width=SS * 3)
    d.line([(n * 0.7, n * 0.3), (n * 0.3, n * 0.7)], fill=(255, 255, 255, 255), width=SS * 3)
    return down(img, s, s)


def paint_soft_box(size, box=None):
    """A white mask, opaque inside the rounded box (left, top, right, bottom; by default 6 pixels
    in from the edges) and fading out over a few pixels around it."""
    w, h = size
    img = Image.new("L", (w, h), 0)
    ImageDraw.Draw(img).rounded_rectangle(box or [6, 6, w - 7, h - 7], 10, fill=255)
    a = img.filter(ImageFilter.GaussianBlur(3))
    out = Image.new("RGBA", (w, h), (255, 255, 255, 0))
    out.putalpha(a)
    return out


def paint_petal(size):
    img = canvas(size, size)
    n = size * SS
    ImageDraw.Draw(img).ellipse([n * 0.3, n * 0.05, n * 0.7, n * 0.95], fill=(255, 200, 220, 255))
    return down(img, size, size)


def paint_coin(size):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    n = size * SS
    d.ellipse([SS, SS, n - SS, n - SS], fill=(250, 200, 50, 255), outline=(160, 110, 20, 255), width=SS * 2)
    d.ellipse([n * 0.3, n * 0.3, n * 0.7, n * 0.7], outline=(200, 150, 30, 255), width=SS)
    return down(img, size, size)


def paint(pic, seed):
    a = pic.args
    p = pic.painter
    f = pic.frames
    if p == "flower":
        return paint_flower(a["shape"], a["colour"], a["state"], a["size"], seed)
    if p == "grass":
        return paint_grass(a["size"], seed)
    if p == "selection":
        return paint_selection(a["dir"], a["cell"], a["tint"], seed)
    if p == "cover":
        return paint_cover(a["cover"], a["size"], seed)
    if p == "panel":
        return paint_panel(a["size"], a["colour"], a["alpha"], seed, a.get("radius"))
    if p == "frame_piece":
        return paint_frame_piece(a["piece"], seed)
    if p == "board_frame":
        return paint_board_frame(a["variant"], a["size"], seed)
    if p == "board_centre":
        return paint_board_centre(a["variant"], a["size"], seed)
    if p == "board_back":
        return paint_board_back(a["variant"], a["size"], seed)
    if p == "cursor":
        return paint_cursor(a["kind"], seed)
    if p == "button":
        return paint_button(a["face"], a["size"], a["colour"], seed, a.get("label"))
    if p == "close_button":
        img = paint_close_button()
        return img if a["face"] != "disabled" else Image.blend(
            img, Image.new("RGBA", img.size, (128, 128, 128, 0)), 0.5)
    if p == "title_picture":
        return paint_title()
    if p == "arrow_button":
        return strip(f, 40, 40, lambda i: paint_arrow(a["direction"], ["normal", "active", "selected"][i], 40))
    if p == "arrow":
        return paint_arrow(a["direction"], a["face"], a.get("size", 18))
    if p == "check_box":
        return paint_check_box(a["face"], a["checked"])
    if p == "gem":
        return paint_gem(a["size"], a["colour"])
    if p == "tooltip_frame":
        return paint_tooltip_frame(a["warm"], a["balloon"], a.get("dark", False),
                                   a.get("top_margin", 0))
    if p == "exclamation":
        return paint_exclamation()
    if p == "soft_box":
        return paint_soft_box(a["size"], a.get("box"))
    if p == "decor":
        return paint_decor()
    if p == "bonus_icon":
        icon = paint_bonus_icon(a["bonus"], a["size"], seed)
        if a.get("disabled"):
            grey = np.array(icon).astype(np.float32)
            grey[:, :, :3] = grey[:, :, :3].mean(axis=2, keepdims=True) * 0.8 + 30
            grey[:, :, 3] *= 0.7
            return Image.fromarray(grey.astype(np.uint8), "RGBA")
        if f > 1:
            return strip(f, a["size"], a["size"], lambda i: icon if i != 3 else Image.blend(
                icon, Image.new("RGBA", icon.size, (128, 128, 128, 0)), 0.5))
        return icon
    if p == "sparkle":
        return paint_sparkle(a["size"])
    if p == "path":
        return paint_path(a["size"], a["centre"], a["radius"], a["turns"], a["angle_end"],
                          a.get("stretch", 1.0))
    if p == "star_strip":
        return strip(f, a["size"], a["size"], lambda i: paint_star_frame(i, f, a["size"]))
    if p == "twinkle_strip":
        return strip(f, a["size"], a["size"], lambda i: paint_twinkle_frame(i, f, a["size"]))
    if p == "open_strip":
        return strip(f, a["size"], a["size"], lambda i: paint_open_frame(i, f, a["size"]))
    if p == "ring_strip":
        return strip(max(f, 1), a["size"], a["size"], lambda i: paint_ring_frame(i, max(f, 1), a["size"]))
    if p == "burst":
        return strip(f, a["size"], a["size"], lambda i: paint_burst_frame(i, f, a["size"], seed))
    if p == "lightning":
        return strip(f, 64, 128, paint_lightning)
    if p == "spinner":
        return strip(f, a["size"], a["size"], lambda i: paint_spinner(i, f, a["size"]))
    if p == "petal":
        return paint_petal(a["size"])
    if p == "skull_icon":
        return paint_skull(a["size"])
    if p == "talk_icon":
        return paint_talk_icon(a["size"])
    if p == "fairy":
        return strip(f, 120, 160, lambda i: paint_fairy(i, f, a["colour"], a["fly"]))
    if p == "fairy_bind":
        return paint_bind(a["number"], a["size"])
    if p == "buyer":
        return paint_buyer(a["number"], seed)
    if p == "coin":
        return paint_coin(a["size"])
    if p == "comb":
        return paint_comb(a["kind"], seed)
    if p == "card":
        return paint_card(a["open"], a.get("shape"), a.get("colour"), seed)
    if p == "card_turn":
        return strip(f, 64, 80, lambda i: paint_card(i >= f // 2, a["shape"], a["colour"], seed,
                                                     abs(math.cos(math.pi * (i + 0.5) / f))))
    if p == "background":
        return paint_background(a["style"], a["size"], a["sky"], seed, a.get("wells", ()))
    if p == "list_face":
        return paint_list_face(a["size"], a["colour"])
    if p == "map":
        return paint_map(seed)
    if p == "location_icon":
        return paint_location_icon(a["sky"], seed)
    if p == "picture":
        return paint_picture(a["sky"], a["size"], seed, a.get("motif"))
    if p == "logo":
        return paint_logo(a["name"], seed)
    raise ValueError("no painter " + p)


def save(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if path.endswith(".jpg"):
        img.convert("RGB").save(path, "JPEG", quality=85, optimize=False)
    else:
        img.save(path, "PNG", optimize=False, compress_level=9)


def generate(tree):
    import zlib
    for pic in catalog.pictures():
        seed = zlib.crc32(pic.key.encode("utf-8"))
        img = paint(pic, seed)
        path = os.path.join(tree, "data", pic.file)
        save(img, path)
        if pic.frames > 1:
            w = img.size[0] // pic.frames
            stem = os.path.splitext(path)[0]
            with open(stem + "_anim.dat", "wb") as fdat:
                fdat.write(frame_data(strip_frames(pic.frames, w, img.size[1]), (w, img.size[1])))
