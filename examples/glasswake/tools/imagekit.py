"""Small picture toolkit for the Glasswake generators: RGB(A) float canvases, a PNG
writer on zlib, JPEG through ImageMagick, value noise and a stroked 5x7 lettering.

Only the Python standard library is used, so the generators run on a bare python3.
"""

import math
import os
import shutil
import struct
import subprocess
import tempfile
import zlib


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(edge0, edge1, x):
    t = clamp01((x - edge0) / (edge1 - edge0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return a + (b - a) * t


def mix3(c0, c1, t):
    return (mix(c0[0], c1[0], t), mix(c0[1], c1[1], t), mix(c0[2], c1[2], t))


def ramp(stops, t):
    """Colour at t along a list of (position, (r, g, b)) stops sorted by position."""
    t = clamp01(t)
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix3(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


class Canvas:
    """Float pixels, row 0 at the top; channels 3 (RGB) or 4 (straight alpha)."""

    def __init__(self, width, height, channels, fill=None):
        if channels not in (3, 4):
            raise ValueError("canvas needs 3 or 4 channels, got %d" % channels)
        self.width = width
        self.height = height
        self.channels = channels
        value = list(fill) if fill is not None else [0.0] * channels
        self.pixels = [value[:] for _ in range(width * height)]

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def set(self, x, y, value):
        self.pixels[y * self.width + x] = list(value)

    def blend(self, x, y, rgb, alpha):
        """Paints rgb with coverage alpha over the pixel (straight alpha kept for RGBA)."""
        if alpha <= 0.0:
            return
        p = self.pixels[y * self.width + x]
        if self.channels == 3:
            for i in range(3):
                p[i] = p[i] + (rgb[i] - p[i]) * alpha
            return
        dst_a = p[3]
        out_a = alpha + dst_a * (1.0 - alpha)
        if out_a <= 0.0:
            return
        for i in range(3):
            p[i] = (rgb[i] * alpha + p[i] * dst_a * (1.0 - alpha)) / out_a
        p[3] = out_a

    def to_bytes(self):
        rows = []
        for y in range(self.height):
            row = bytearray([0])  # PNG filter type 0 for every row
            for x in range(self.width):
                for v in self.pixels[y * self.width + x]:
                    row.append(int(clamp01(v) * 255.0 + 0.5))
            rows.append(bytes(row))
        return rows


def _png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, canvas):
    """8-bit truecolour PNG (colour type 2 or 6): never grey, never paletted."""
    colour_type = 2 if canvas.channels == 3 else 6
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, colour_type, 0, 0, 0)
    raw = b"".join(canvas.to_bytes())
    data = (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header)
            + _png_chunk(b"IDAT", zlib.compress(raw, 9)) + _png_chunk(b"IEND", b""))
    _write_file(path, data)


def write_jpeg(path, canvas, quality=90):
    """RGB JPEG through ImageMagick, forced to three colour channels."""
    if canvas.channels != 3:
        raise ValueError("%s: a JPEG canvas must be RGB" % path)
    converter = shutil.which("convert")
    if converter is None:
        raise RuntimeError("ImageMagick's convert is needed to write %s" % path)
    header = b"P6\n%d %d\n255\n" % (canvas.width, canvas.height)
    body = b"".join(row[1:] for row in canvas.to_bytes())
    with tempfile.TemporaryDirectory() as scratch:
        ppm = os.path.join(scratch, "picture.ppm")
        with open(ppm, "wb") as handle:
            handle.write(header + body)
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        subprocess.run([converter, ppm, "-type", "TrueColor", "-quality", str(quality),
                        "-strip", path], check=True)


def _write_file(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data)


class ValueNoise:
    """Tileable value noise on a lattice of period cells, smooth-interpolated."""

    def __init__(self, rng, period):
        self.period = period
        self.values = [rng.random() for _ in range(period * period)]

    def sample(self, x, y):
        p = self.period
        x0 = math.floor(x)
        y0 = math.floor(y)
        fx = x - x0
        fy = y - y0
        sx = fx * fx * (3.0 - 2.0 * fx)
        sy = fy * fy * (3.0 - 2.0 * fy)
        v = self.values
        a = v[(y0 % p) * p + (x0 % p)]
        b = v[(y0 % p) * p + ((x0 + 1) % p)]
        c = v[((y0 + 1) % p) * p + (x0 % p)]
        d = v[((y0 + 1) % p) * p + ((x0 + 1) % p)]
        return mix(mix(a, b, sx), mix(c, d, sx), sy)


def fbm(octaves, u, v):
    """Sum of noise octaves at (u, v) in 0..1 texture space; result roughly 0..1."""
    total = 0.0
    weight = 0.5
    norm = 0.0
    for noise in octaves:
        total += noise.sample(u * noise.period, v * noise.period) * weight
        norm += weight
        weight *= 0.5
    return total / norm


# 5 x 7 lettering, one string per row; '#' is ink.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    ".": [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    ",": [".....", ".....", ".....", ".....", ".....", "..#..", ".#..."],
    ":": [".....", ".....", "..#..", ".....", ".....", "..#..", "....."],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "&": [".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}

GLYPH_COLUMNS = 5
GLYPH_ROWS = 7
GLYPH_ADVANCE = 6  # one blank column between letters


def text_columns(text):
    return len(text) * GLYPH_ADVANCE - 1 if text else 0


def glyph_segments(text, origin_x, origin_y, cell, slant=0.0):
    """Stroke segments in pixels for text whose top-left cell corner is at the origin.

    Neighbouring ink cells are joined; diagonal neighbours only when no straight path
    joins them, so V, X and Z keep their slopes. slant shears rows to the right.
    """
    segments = []
    for index, char in enumerate(text.upper()):
        rows = GLYPHS.get(char)
        if rows is None:
            raise ValueError("no glyph for %r in %r" % (char, text))
        ink = {(c, r) for r in range(GLYPH_ROWS) for c in range(GLYPH_COLUMNS)
               if rows[r][c] == "#"}

        def centre(c, r, base=index * GLYPH_ADVANCE):
            x = origin_x + (base + c + 0.5) * cell + (GLYPH_ROWS / 2.0 - r) * slant * cell
            return (x, origin_y + (r + 0.5) * cell)

        for (c, r) in ink:
            joined = False
            for (dc, dr) in ((1, 0), (0, 1)):
                if (c + dc, r + dr) in ink:
                    segments.append((centre(c, r), centre(c + dc, r + dr)))
                    joined = True
            for (dc, dr) in ((1, 1), (-1, 1)):
                if (c + dc, r + dr) in ink and (c + dc, r) not in ink and (c, r + dr) not in ink:
                    segments.append((centre(c, r), centre(c + dc, r + dr)))
                    joined = True
            has_neighbour = any((c + dc, r + dr) in ink
                                for dc in (-1, 0, 1) for dr in (-1, 0, 1) if dc or dr)
            if not joined and not has_neighbour:
                segments.append((centre(c, r), centre(c, r)))
    return segments


def distance_field(width, height, segments, reach):
    """Distance in pixels from each pixel centre to the nearest segment, capped at reach."""
    field = [reach] * (width * height)
    for (ax, ay), (bx, by) in segments:
        dx = bx - ax
        dy = by - ay
        length_sq = dx * dx + dy * dy
        x0 = max(0, int(min(ax, bx) - reach))
        x1 = min(width - 1, int(max(ax, bx) + reach) + 1)
        y0 = max(0, int(min(ay, by) - reach))
        y1 = min(height - 1, int(max(ay, by) + reach) + 1)
        for y in range(y0, y1 + 1):
            py = y + 0.5
            base = y * width
            for x in range(x0, x1 + 1):
                px = x + 0.5
                if length_sq > 0.0:
                    t = ((px - ax) * dx + (py - ay) * dy) / length_sq
                    t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
                    qx = ax + dx * t - px
                    qy = ay + dy * t - py
                else:
                    qx = ax - px
                    qy = ay - py
                d = math.sqrt(qx * qx + qy * qy)
                if d < field[base + x]:
                    field[base + x] = d
    return field


def paint_lettering(canvas, segments, stroke, glow_radius, ink_top, ink_bottom, glow_rgb,
                    glow_strength=0.7, top=None, bottom=None):
    """Paints a soft glow and then the stroked ink (a vertical gradient) onto canvas."""
    reach = stroke + glow_radius * 2.5
    field = distance_field(canvas.width, canvas.height, segments, reach)
    ys = [a[1] for a, _ in segments] + [b[1] for _, b in segments]
    top = min(ys) - stroke if top is None else top
    bottom = max(ys) + stroke if bottom is None else bottom
    for y in range(canvas.height):
        shade = clamp01((y - top) / max(1.0, bottom - top))
        ink = mix3(ink_top, ink_bottom, shade)
        for x in range(canvas.width):
            d = field[y * canvas.width + x]
            if d >= reach:
                continue
            glow = math.exp(-((max(0.0, d - stroke) / glow_radius) ** 2)) * glow_strength
            canvas.blend(x, y, glow_rgb, glow)
            canvas.blend(x, y, ink, smoothstep(stroke + 0.75, stroke - 0.75, d))


def draw_text_block(canvas, lines, cell, stroke, glow_radius, ink_top, ink_bottom, glow_rgb,
                    line_gap=3, slant=0.0, centre_y=None):
    """Centres lines of lettering on the canvas; each line gets its own ink gradient."""
    line_height = (GLYPH_ROWS + line_gap) * cell
    block_height = len(lines) * line_height - line_gap * cell
    centre_y = canvas.height / 2.0 if centre_y is None else centre_y
    y = centre_y - block_height / 2.0
    for line in lines:
        if line:
            x = (canvas.width - text_columns(line) * cell) / 2.0
            segments = glyph_segments(line, x, y, cell, slant)
            paint_lettering(canvas, segments, stroke, glow_radius, ink_top, ink_bottom,
                            glow_rgb, top=y, bottom=y + GLYPH_ROWS * cell)
        y += line_height
