#!/usr/bin/env python3
"""Draws every picture of Glasswake: the loading screen, backdrops, lettering, sprites,
the flip-book frames and the two maps of the 3D scene.

    python3 tools/make_textures.py [production folder]

Everything is computed here from fixed seeds, so a run always writes the same pictures.
PNGs are 8-bit RGB or RGBA and JPEGs are RGB: the player's image loader takes 3 or 4
channels only.
"""

import math
import os
import random
import sys

sys.dont_write_bytecode = True  # keep the tools folder free of caches

from imagekit import (Canvas, ValueNoise, clamp01, draw_text_block, fbm, glyph_segments,
                      mix3, paint_lettering, ramp, smoothstep, text_columns, write_jpeg,
                      write_png)

ICE_WHITE = (0.95, 0.98, 1.0)
ICE_BLUE = (0.45, 0.75, 1.0)
TEAL_GLOW = (0.1, 0.75, 0.9)
AMBER = (1.0, 0.72, 0.25)
AMBER_GLOW = (1.0, 0.45, 0.1)


def sky(path):
    """Night gradient with a warm horizon and a sprinkle of faint stars."""
    rng = random.Random(11)
    size = 256
    canvas = Canvas(size, size, 3)
    haze = [ValueNoise(rng, p) for p in (4, 8, 16)]
    stops = [(0.0, (0.01, 0.02, 0.07)), (0.55, (0.06, 0.04, 0.16)),
             (0.82, (0.30, 0.10, 0.28)), (1.0, (0.85, 0.42, 0.22))]
    for y in range(size):
        for x in range(size):
            v = y / (size - 1.0)
            n = fbm(haze, x / size, y / size)
            canvas.set(x, y, ramp(stops, v + (n - 0.5) * 0.12))
    for _ in range(140):
        x, y = rng.randrange(size), rng.randrange(int(size * 0.7))
        canvas.blend(x, y, (0.9, 0.92, 1.0), rng.uniform(0.25, 0.9))
    write_jpeg(path, canvas)


def nebula(path):
    """Domain-warped cloud field through an indigo, magenta and teal ramp (tileable)."""
    rng = random.Random(23)
    size = 256
    canvas = Canvas(size, size, 3)
    base = [ValueNoise(rng, p) for p in (4, 8, 16, 32, 64)]
    warp_u = [ValueNoise(rng, p) for p in (4, 8, 16)]
    warp_v = [ValueNoise(rng, p) for p in (4, 8, 16)]
    stops = [(0.0, (0.0, 0.0, 0.02)), (0.35, (0.10, 0.03, 0.25)), (0.55, (0.55, 0.10, 0.45)),
             (0.72, (0.10, 0.55, 0.65)), (1.0, (0.55, 0.80, 0.95))]
    for y in range(size):
        for x in range(size):
            u, v = x / size, y / size
            wu = fbm(warp_u, u, v) - 0.5
            wv = fbm(warp_v, u, v) - 0.5
            n = fbm(base, u + wu * 0.35, v + wv * 0.35)
            canvas.set(x, y, ramp(stops, smoothstep(0.3, 0.75, n)))
    write_jpeg(path, canvas)


def logo(path):
    canvas = Canvas(512, 128, 4)
    title = "GLASSWAKE"
    cell = 9
    x = (canvas.width - text_columns(title) * cell) / 2.0 - 6
    y = (canvas.height - 7 * cell) / 2.0
    segments = glyph_segments(title, x, y, cell, slant=0.22)
    paint_lettering(canvas, segments, 3.2, 5.0, ICE_WHITE, ICE_BLUE, TEAL_GLOW,
                    top=y, bottom=y + 7 * cell)
    write_png(path, canvas)


def lettering(path, width, height, lines, cell, stroke, glow):
    canvas = Canvas(width, height, 4)
    draw_text_block(canvas, lines, cell, stroke, glow, ICE_WHITE, ICE_BLUE, TEAL_GLOW)
    write_png(path, canvas)


def star(path):
    """Soft round glow with a four-point flare; alpha carries the shape."""
    size = 64
    canvas = Canvas(size, size, 4)
    half = size / 2.0
    for y in range(size):
        for x in range(size):
            dx = (x + 0.5 - half) / half
            dy = (y + 0.5 - half) / half
            r = math.hypot(dx, dy)
            core = math.exp(-r * r * 18.0)
            halo = math.exp(-r * 4.0) * 0.45
            flare = (math.exp(-abs(dx) * 30.0) * math.exp(-abs(dy) * 3.0)
                     + math.exp(-abs(dy) * 30.0) * math.exp(-abs(dx) * 3.0)) * 0.5
            alpha = clamp01((core + halo + flare) * smoothstep(1.0, 0.8, r))
            colour = mix3((0.55, 0.75, 1.0), (1.0, 1.0, 1.0), clamp01(core * 1.5))
            canvas.set(x, y, (colour[0], colour[1], colour[2], alpha))
    write_png(path, canvas)


def white(path):
    write_png(path, Canvas(8, 8, 3, fill=(1.0, 1.0, 1.0)))


def rounded_box_distance(px, py, cx, cy, half_w, half_h, radius):
    qx = abs(px - cx) - (half_w - radius)
    qy = abs(py - cy) - (half_h - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def monitor(path):
    """A screen bezel with a see-through middle, a camera label and a red record light."""
    width, height = 256, 192
    canvas = Canvas(width, height, 4)
    for y in range(height):
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            outer = rounded_box_distance(px, py, width / 2, height / 2, width / 2 - 1,
                                         height / 2 - 1, 14)
            inner = rounded_box_distance(px, py, width / 2, height / 2, width / 2 - 13,
                                         height / 2 - 13, 6)
            coverage = smoothstep(0.75, -0.75, outer) * smoothstep(-0.75, 0.75, inner)
            if coverage <= 0.0:
                continue
            light = 0.30 + 0.25 * (1.0 - y / height) - 0.1 * (x / width)
            rim = smoothstep(2.5, 0.0, abs(inner)) * 0.35
            shade = light + rim
            canvas.set(x, y, (shade * 0.85, shade * 0.9, shade, coverage))
    label = glyph_segments("CAM 01", 22, height - 11, 1.2)
    paint_lettering(canvas, label, 0.55, 0.8, (0.85, 1.0, 0.9), (0.6, 0.9, 0.7), (0.2, 0.9, 0.5),
                    glow_strength=0.4)
    for y in range(0, 14):
        for x in range(width - 26, width - 8):
            d = math.hypot(x + 0.5 - (width - 17), y + 0.5 - 6.5)
            canvas.blend(x, y, (1.0, 0.15, 0.1), smoothstep(3.8, 2.8, d))
    write_png(path, canvas)


def rune_frames(folder, count=8):
    """Flip-book of a warding ring: a broken circle and a hexagram turning against each other."""
    size = 128
    c = size / 2.0
    for k in range(count):
        canvas = Canvas(size, size, 4)
        turn = math.radians(60.0 * k / count)
        segments = []
        for gap in range(6):
            start = turn + gap * math.pi / 3 + 0.12
            end = turn + (gap + 1) * math.pi / 3 - 0.12
            steps = 10
            points = [(c + 50 * math.cos(start + (end - start) * s / steps),
                       c + 50 * math.sin(start + (end - start) * s / steps))
                      for s in range(steps + 1)]
            segments += list(zip(points, points[1:]))
            tick = start - 0.12
            segments.append(((c + 42 * math.cos(tick), c + 42 * math.sin(tick)),
                             (c + 56 * math.cos(tick), c + 56 * math.sin(tick))))
        for tri in range(2):
            corners = [(c + 36 * math.cos(-turn + tri * math.pi / 3 + i * 2 * math.pi / 3),
                        c + 36 * math.sin(-turn + tri * math.pi / 3 + i * 2 * math.pi / 3))
                       for i in range(3)]
            segments += [(corners[i], corners[(i + 1) % 3]) for i in range(3)]
        pulse = 4.0 + 3.0 * (0.5 + 0.5 * math.sin(2 * math.pi * k / count))
        segments.append(((c, c), (c, c)))
        paint_lettering(canvas, segments[:-1], 1.8, 3.5, (1.0, 0.95, 0.8), AMBER, AMBER_GLOW)
        paint_lettering(canvas, segments[-1:], pulse, 4.0, (1.0, 1.0, 0.9), AMBER, AMBER_GLOW)
        write_png(os.path.join(folder, "rune%d.png" % k), canvas)


def floor(path):
    """Dark stone tiles with glowing seams; the scene repeats it across the pier."""
    rng = random.Random(5)
    size = 128
    tile = 32
    canvas = Canvas(size, size, 3)
    grain = [ValueNoise(rng, p) for p in (8, 16, 32, 64)]
    tint = [rng.uniform(-0.04, 0.04) for _ in range((size // tile) ** 2)]
    for y in range(size):
        for x in range(size):
            n = fbm(grain, x / size, y / size)
            t = tint[(y // tile) * (size // tile) + x // tile]
            gx = min(x % tile, tile - 1 - x % tile) + 0.5
            gy = min(y % tile, tile - 1 - y % tile) + 0.5
            seam = math.exp(-min(gx, gy) * 0.9)
            stone = 0.10 + n * 0.16 + t
            base = (stone * 0.8, stone * 0.9, stone * 1.15)
            canvas.set(x, y, mix3(base, (0.2, 0.85, 1.0), clamp01(seam)))
    write_png(path, canvas)


def panel(path):
    """Brushed metal plate with a bevel, four rivets and a hazard stripe."""
    rng = random.Random(17)
    size = 128
    canvas = Canvas(size, size, 3)
    brush = [ValueNoise(rng, p) for p in (64, 128)]
    for y in range(size):
        for x in range(size):
            streak = fbm(brush, x / size * 0.15, y / size)
            metal = 0.42 + streak * 0.18
            edge = min(x, y, size - 1 - x, size - 1 - y)
            if edge < 4:
                metal += 0.22 if (x < 4 or y < 4) and x + y < size else -0.18
            elif edge < 10 and edge >= 8:
                metal -= 0.12
            colour = (metal * 0.95, metal * 0.97, metal)
            if 96 <= y < 112 and 10 <= x < size - 10:
                stripe = ((x + y) // 8) % 2 == 0
                colour = (0.95, 0.55, 0.08) if stripe else (0.08, 0.07, 0.06)
            canvas.set(x, y, colour)
    for (rx, ry) in ((18, 18), (size - 18, 18), (18, 80), (size - 18, 80)):
        for y in range(ry - 6, ry + 7):
            for x in range(rx - 6, rx + 7):
                d = math.hypot(x + 0.5 - rx, y + 0.5 - ry)
                light = 0.75 - 0.35 * ((x - rx) + (y - ry)) / 8.0
                canvas.blend(x, y, (light, light, light * 1.02), smoothstep(4.5, 3.5, d))
    write_png(path, canvas)


def loading(path):
    """Square loading picture: the player stretches it over the middle of the screen and
    draws its progress bar at about 3.5 % of the height, which the slot here frames."""
    rng = random.Random(3)
    size = 512
    canvas = Canvas(size, size, 3)
    haze = [ValueNoise(rng, p) for p in (4, 8, 16)]
    for y in range(size):
        for x in range(size):
            n = fbm(haze, x / size, y / size)
            v = y / (size - 1.0)
            base = ramp([(0.0, (0.02, 0.03, 0.08)), (0.6, (0.04, 0.05, 0.14)),
                         (1.0, (0.01, 0.01, 0.03))], v)
            grid = 0.05 if (x % 32 == 0 or y % 32 == 0) else 0.0
            canvas.set(x, y, (base[0] + n * 0.05, base[1] + n * 0.06 + grid * 0.6,
                              base[2] + n * 0.1 + grid))
    title = "GLASSWAKE"
    cell = 8
    tx = (size - text_columns(title) * cell) / 2.0
    ty = size * 0.40
    paint_lettering(canvas, glyph_segments(title, tx, ty, cell, slant=0.22), 2.8, 4.5,
                    ICE_WHITE, ICE_BLUE, TEAL_GLOW, top=ty, bottom=ty + 7 * cell)
    word = "LOADING"
    wx = (size - text_columns(word) * 2) / 2.0
    paint_lettering(canvas, glyph_segments(word, wx, size - 42, 2), 0.8, 1.5,
                    (0.7, 0.8, 0.9), (0.5, 0.6, 0.75), TEAL_GLOW, glow_strength=0.4)
    # Slot around the progress bar: window x 481..596 and y 26..30 of 768, seen through
    # the picture's placement at x 128..896.
    left, right = (481 - 128) / 768.0 * size, (596 - 128) / 768.0 * size
    top, bottom = size - 30 / 768.0 * size, size - 26 / 768.0 * size
    for y in range(int(top) - 4, int(bottom) + 5):
        for x in range(int(left) - 4, int(right) + 5):
            inside = left - 1 <= x <= right + 1 and top - 1 <= y <= bottom + 1
            canvas.set(x, y, (0.02, 0.02, 0.03) if inside else (0.25, 0.45, 0.6))
    # Textures are flipped on loading so that bitmaps show them upright; the loading
    # screen maps the picture's last row to the top of the window, so it is stored
    # upside down to read the right way up there.
    canvas.pixels = [p for y in reversed(range(size)) for p in canvas.pixels[y * size:(y + 1) * size]]
    write_jpeg(path, canvas, quality=92)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graphics = os.path.join(root, "data", "graphics")
    scene = os.path.join(root, "data", "scene")
    jobs = [
        (loading, os.path.join(graphics, "loading.jpg")),
        (sky, os.path.join(graphics, "sky.jpg")),
        (nebula, os.path.join(graphics, "nebula.jpg")),
        (logo, os.path.join(graphics, "logo.png")),
        (star, os.path.join(graphics, "star.png")),
        (white, os.path.join(graphics, "white.png")),
        (monitor, os.path.join(graphics, "monitor.png")),
        (floor, os.path.join(scene, "floor.png")),
        (panel, os.path.join(scene, "panel.png")),
    ]
    for make, path in jobs:
        make(path)
        print("wrote", os.path.relpath(path, root))
    lettering(os.path.join(graphics, "tagline.png"), 512, 64,
              ["BUILT FROM NUMBERS ALONE"], 3, 1.3, 2.5)
    # Padded to one width so the roles line up in a column.
    credit_rows = [row.ljust(27) for row in ("CODE    THE DEMOPLAYER CREW",
                                             "MUSIC   FOUR VOICES OF MATH",
                                             "PIXELS  PYTHON AND PATIENCE",
                                             "MESHES  LIB3DS BY HAND")]
    lettering(os.path.join(graphics, "credits.png"), 1024, 512,
              ["GLASSWAKE", ""] + credit_rows + ["", "THANKS FOR WATCHING"], 6, 2.2, 4.0)
    rune_frames(os.path.join(graphics, "rune"))
    print("wrote lettering and rune frames")


if __name__ == "__main__":
    main()
