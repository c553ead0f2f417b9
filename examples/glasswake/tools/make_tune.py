#!/usr/bin/env python3
"""Composes Glasswake's tune and writes it as a 4-channel ProTracker module (M.K.), byte
by byte, with every instrument synthesised here.

    python3 tools/make_tune.py [production folder]

Speed 6 at 125 BPM: a row lasts 120 ms, a 64-row pattern 7.68 s, and the ten positions
of the song 76.8 s. The demo's timeline is cut to those pattern boundaries.

Channels: 1 drums, 2 bass, 3 lead and bells, 4 chord pad (arpeggio effect).
Harmony in A minor: verses over Am F C G, the second theme over F G Em Am.
"""

import math
import os
import random
import struct
import sys

PAL_CLOCK = 7093789.2
ROWS = 64
BAR = 16
SPEED = 6
TEMPO = 125
SEMITONES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8,
             "A": 9, "A#": 10, "B": 11}
# Amiga periods at finetune 0, octaves 1 to 3.
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def rate_at(period):
    return PAL_CLOCK / (2.0 * period)


RATE_C2 = rate_at(428)  # a sample played at C-2 runs at this many bytes per second
RATE_C3 = rate_at(214)


def note_number(name):
    """'A-1' or 'C#2' to a semitone number with C-1 = 12; the player's range is C-1..B-3."""
    pitch, octave = name[:-1].rstrip("-"), int(name[-1])
    value = octave * 12 + SEMITONES[pitch]
    if not 12 <= value <= 47:
        raise ValueError("note %s is outside C-1..B-3" % name)
    return value


def period_of(number):
    if not 12 <= number <= 47:
        raise ValueError("note number %d is outside C-1..B-3" % number)
    return PERIODS[number - 12]


# --- instruments ---------------------------------------------------------------------

class Sample:
    def __init__(self, name, data, volume, loop_start=None, loop_length=None):
        self.name = name
        self.volume = volume
        if loop_start is None:
            # A silent first word keeps a one-shot sample quiet once it has played.
            data = [0.0, 0.0] + data
            self.loop_start, self.loop_length = 0, 2
        else:
            self.loop_start, self.loop_length = loop_start, loop_length
        if len(data) % 2:
            data.append(0.0)
        if self.loop_start % 2 or self.loop_length % 2 or len(data) > 131070:
            raise ValueError("sample %s does not fit the format" % name)
        self.bytes = bytes(int(round(max(-1.0, min(1.0, v)) * 127.0)) & 0xFF for v in data)


def normalise(data, peak=0.92):
    top = max(abs(v) for v in data) or 1.0
    return [v * peak / top for v in data]


def band_limited(phase, harmonics, amplitude):
    return sum(amplitude(h) * math.sin(h * phase) for h in range(1, harmonics + 1))


def kick(rng):
    rate, length = RATE_C2, int(RATE_C2 * 0.32)
    out, phase = [], 0.0
    for n in range(length):
        t = n / rate
        phase += 2 * math.pi * (45.0 + 110.0 * math.exp(-t * 28.0)) / rate
        body = math.sin(phase) * math.exp(-t * 9.0) * min(1.0, t / 0.002)
        click = (rng.random() * 2 - 1) * math.exp(-t * 400.0) * 0.3
        out.append(body + click)
    return Sample("kick", normalise(out), 64)


def snare(rng):
    rate, length = RATE_C3, int(RATE_C3 * 0.22)
    out, phase, low = [], 0.0, 0.0
    for n in range(length):
        t = n / rate
        phase += 2 * math.pi * 185.0 / rate
        low += 0.5 * ((rng.random() * 2 - 1) - low)
        out.append(math.sin(phase) * 0.5 * math.exp(-t * 25.0) + low * 0.9 * math.exp(-t * 16.0))
    return Sample("snare", normalise(out), 52)


def noise_burst(rng, name, seconds, decay, volume):
    rate, length = RATE_C3, int(RATE_C3 * seconds)
    out, previous = [], 0.0
    for n in range(length):
        white = rng.random() * 2 - 1
        out.append((white - previous) * math.exp(-n / rate * decay))
        previous = white
    return Sample(name, normalise(out, 0.8), volume)


def looped_voice(name, cycles_in_loop, harmonics, brightness, volume, attack_loops=4):
    """A tone whose loop of 190 bytes holds a whole number of cycles, so it loops in tune;
    the attack before the loop starts brighter and settles into the loop's timbre."""
    loop = 190
    total = loop * (attack_loops + 1)
    out = []
    for n in range(total):
        settle = min(1.0, n / (loop * attack_loops))
        phase = 2 * math.pi * cycles_in_loop * n / loop
        out.append(band_limited(phase, harmonics, lambda h: brightness(h, settle)))
    return Sample(name, normalise(out, 0.9), volume, loop * attack_loops, loop)


def bass():
    # 3 cycles in 190 bytes: C-2 sounds at 130.8 Hz, so A-1 is the A of 110 Hz.
    return looped_voice("bass", 3, 31,
                        lambda h, s: (1.0 / h) * math.exp(-(h - 1) * (0.08 + 0.3 * s)), 48)


def lead():
    # 6 cycles in 190 bytes: C-2 sounds at 261.7 Hz. A 30 % pulse, mellowing after the attack.
    return looped_voice("lead", 6, 15,
                        lambda h, s: math.sin(math.pi * h * 0.3) / h * math.exp(-(h - 1) * 0.12 * s),
                        44)


def lead_bright():
    return looped_voice("lead bright", 6, 15,
                        lambda h, s: (1.0 / h) * (1.0 if h % 2 else 0.6) * math.exp(-(h - 1) * 0.04 * s),
                        46)


def pad():
    """Three detuned saws whose cycles all fit the loop: 79, 80 and 81 cycles in 5068
    bytes put C-2 at 130.8 Hz with a slow chorus beat between them."""
    length = 5068
    out = []
    for n in range(length):
        value = 0.0
        for cycles in (79, 80, 81):
            phase = 2 * math.pi * cycles * n / length
            value += band_limited(phase, 31, lambda h: math.exp(-h * 0.09) / h)
        out.append(value)
    return Sample("pad", normalise(out, 0.85), 30, 0, length)


def bell():
    rate, length = RATE_C2, int(RATE_C2 * 0.9)
    base = 523.25  # C-2 rings at C5
    partials = [(1.0, 1.0, 3.0), (2.0, 0.35, 5.0), (2.76, 0.3, 6.5), (3.0, 0.15, 8.0),
                (5.4, 0.08, 12.0)]
    out = []
    for n in range(length):
        t = n / rate
        value = sum(a * math.sin(2 * math.pi * base * ratio * t) * math.exp(-t * d)
                    for ratio, a, d in partials if base * ratio < rate / 2)
        out.append(value * min(1.0, t / 0.003))
    return Sample("bell", normalise(out), 40)


def make_samples():
    rng = random.Random(1977)
    return [kick(rng), snare(rng), noise_burst(rng, "hat", 0.05, 70.0, 30),
            noise_burst(rng, "crash", 1.3, 2.6, 48), bass(), lead(), pad(), bell(),
            lead_bright()]


KICK, SNARE, HAT, CRASH, BASS, LEAD, PAD, BELL, LEAD2 = range(1, 10)
DRUMS, BASSLINE, MELODY, CHORDS = range(4)


# --- composition ---------------------------------------------------------------------

class Cell:
    __slots__ = ("note", "sample", "effect", "param")

    def __init__(self):
        self.note, self.sample, self.effect, self.param = None, 0, 0, 0


class Pattern:
    def __init__(self):
        self.rows = [[Cell() for _ in range(4)] for _ in range(ROWS)]

    def put(self, row, channel, note=None, sample=0, effect=0, param=0):
        cell = self.rows[row][channel]
        if note is not None:
            cell.note, cell.sample = note, sample
        if effect or param:
            cell.effect, cell.param = effect, param

    def volume(self, row, channel, level):
        self.put(row, channel, effect=0xC, param=level)


CHORDS_VERSE = [("A", "minor"), ("F", "major"), ("C", "major"), ("G", "major")]
CHORDS_THEME = [("F", "major"), ("G", "major"), ("E", "minor"), ("A", "minor")]
CHORDS_OUTRO = [("A", "minor"), ("F", "major"), ("G", "major"), ("A", "minor")]

DRUM_HITS = {"K": (KICK, 64), "S": (SNARE, 50), "h": (HAT, 26), "H": (HAT, 36), "C": (CRASH, 50)}
GROOVE = ["K.h.S.h.K.h.S.h.", "K.h.S.h.K.hKS.h.", "K.h.S.h.K.h.S.h.", "K.h.S.hhK.hKS.HH"]
FOUR_ON_FLOOR = ["K.h.K.h.K.h.K.h."] * 3 + ["K.S.S.S.SSSSSSSS"]

MELODY_VERSE = ["A2 . . . . . E2 . A2 . B2 . C3 . B2 .",
                "A2 . . . . . . . F2 . . . A2 . C3 .",
                "G2 . . . . . E2 . G2 . . . C3 . E3 .",
                "D3 . . . . . B2 . . . . . G2 . . ."]
MELODY_THEME = ["C3 . . . A2 . . . F2 . A2 . C3 . D3 .",
                "D3 . . . B2 . . . G2 . . . D3 . E3 .",
                "E3 . . . . . D3 . B2 . . . G2 . . .",
                "A2 . . . . . . . . . . . ^ . . ."]
MELODY_CLIMAX = ["A2 . C3 . E3 . . . D3 . C3 . B2 . C3 .",
                 "A2 . . . . . C3 . F3 . . . E3 . C3 .",
                 "E3 . . . D3 . C3 . G2 . . . C3 . E3 .",
                 "D3 . . . . . . . B2 . D3 . G3 . . ."]
MELODY_CLIMAX_THEME = ["F3 . . . E3 . C3 . A2 . C3 . F3 . E3 .",
                       "D3 . . . B2 . D3 . G3 . . . F3 . E3 .",
                       "E3 . . . . . B2 . E3 . G3 . B3 . . .",
                       "A3 . . . . . . . . . . . . . . ."]


def chord_root(letter, octave):
    return octave * 12 + SEMITONES[letter]


def third_of(quality):
    return 3 if quality == "minor" else 4


def drums(pattern, bars, crash_first=False, accent=None):
    for bar, groove in enumerate(bars):
        for step, symbol in enumerate(groove):
            if symbol == ".":
                continue
            sample, level = DRUM_HITS[symbol]
            row = bar * BAR + step
            if accent is not None and symbol == "S":
                level = accent(row)
            pattern.put(row, DRUMS, period_of(chord_root("C", 2)) if sample == KICK
                        else period_of(chord_root("C", 3)), sample, 0xC, level)
    if crash_first:
        pattern.put(0, DRUMS, period_of(chord_root("C", 3)), CRASH, 0xC, 50)


def bass_root(letter):
    # Keeps the bass between E-1 and D#2.
    return chord_root(letter, 1 if SEMITONES[letter] >= 4 else 2)


def bass_groove(pattern, chords):
    shape = ["R", None, "R", None, "O", None, "R", None, "R", None, "O", None, "R", None, "F", None]
    for bar, (letter, _) in enumerate(chords):
        root = bass_root(letter)
        offsets = {"R": 0, "O": 12, "F": 7}
        for step, symbol in enumerate(shape):
            if symbol is not None:
                # A cut on tick 4 keeps the line bouncy over the looping tone.
                pattern.put(bar * BAR + step, BASSLINE, period_of(root + offsets[symbol]), BASS,
                            0xE, 0xC4)


def bass_held(pattern, chords, fade_last=False):
    for bar, (letter, _) in enumerate(chords):
        pattern.put(bar * BAR, BASSLINE, period_of(bass_root(letter)), BASS, 0xC, 40)
    if fade_last:
        for row in range(3 * BAR + 1, ROWS):
            pattern.put(row, BASSLINE, effect=0xA, param=0x02)


def pad_chords(pattern, chords, levels):
    for bar, (letter, quality) in enumerate(chords):
        row = bar * BAR
        pattern.put(row, CHORDS, period_of(chord_root(letter, 2)), PAD, 0xC, levels[bar])
        arp = third_of(quality) * 16 + 7
        for step in range(1, BAR):
            pattern.put(row + step, CHORDS, effect=0x0, param=arp)


def melody(pattern, bars, sample, level):
    for bar, line in enumerate(bars):
        held = 0
        for step, token in enumerate(line.split()):
            row = bar * BAR + step
            if token == "^":
                pattern.put(row, MELODY, effect=0xC, param=0)
                held = -1
            elif token == ".":
                if held >= 2:
                    pattern.put(row, MELODY, effect=0x4, param=0x34)  # a gentle vibrato
                if held >= 0:
                    held += 1
            else:
                pattern.put(row, MELODY, period_of(note_number(token)), sample, 0xC, level)
                held = 1
        if len(line.split()) != BAR:
            raise ValueError("melody bar %r is not %d rows" % (line, BAR))


def bell_arpeggio(pattern, chords, every=1, octave=1, first_bar=0):
    order = [0, 1, 2, 3, 1, 2, 3, 2, 0, 1, 2, 3, 2, 3, 1, 2]
    for bar, (letter, quality) in enumerate(chords, start=first_bar):
        root = chord_root(letter, octave)
        tones = [root, root + third_of(quality), root + 7, root + 12]
        for step in range(0, BAR, every):
            level = 38 if step % 4 == 0 else 24
            pattern.put(bar * BAR + step, MELODY, period_of(tones[order[step]]), BELL, 0xC, level)


def bell_accents(pattern, chords):
    for bar, (letter, quality) in enumerate(chords):
        root = chord_root(letter, 2)
        pattern.put(bar * BAR, MELODY, period_of(root), BELL, 0xC, 30)
        pattern.put(bar * BAR + 8, MELODY, period_of(root + third_of(quality)), BELL, 0xC, 22)


def compose():
    patterns = []

    intro = Pattern()
    pad_chords(intro, CHORDS_VERSE, [12, 20, 28, 34])
    bell_arpeggio(intro, CHORDS_VERSE[2:], every=4, first_bar=2)
    intro.put(0, DRUMS, effect=0xF, param=SPEED)
    intro.put(0, BASSLINE, effect=0xF, param=TEMPO)
    patterns.append(intro)

    rise = Pattern()
    pad_chords(rise, CHORDS_VERSE, [34] * 4)
    bass_held(rise, CHORDS_VERSE)
    drums(rise, ["h...h...h...h...", "h...h...h...h...", "h.h.h.h.h.h.h.h.",
                 "K...K...K.K.KKKK"])
    patterns.append(rise)

    verse = Pattern()
    pad_chords(verse, CHORDS_VERSE, [30] * 4)
    bass_groove(verse, CHORDS_VERSE)
    drums(verse, GROOVE, crash_first=True)
    bell_accents(verse, CHORDS_VERSE)
    patterns.append(verse)

    verse_lead = Pattern()
    pad_chords(verse_lead, CHORDS_VERSE, [28] * 4)
    bass_groove(verse_lead, CHORDS_VERSE)
    drums(verse_lead, GROOVE)
    melody(verse_lead, MELODY_VERSE, LEAD, 44)
    patterns.append(verse_lead)

    theme = Pattern()
    pad_chords(theme, CHORDS_THEME, [28] * 4)
    bass_groove(theme, CHORDS_THEME)
    drums(theme, GROOVE, crash_first=True)
    melody(theme, MELODY_THEME, LEAD, 44)
    patterns.append(theme)

    breakdown = Pattern()
    pad_chords(breakdown, CHORDS_VERSE, [24, 26, 28, 30])
    bass_held(breakdown, CHORDS_VERSE)
    bell_arpeggio(breakdown, CHORDS_VERSE)
    drums(breakdown, ["K..............."] * 4)
    patterns.append(breakdown)

    build = Pattern()
    pad_chords(build, CHORDS_VERSE, [30] * 4)
    bass_groove(build, CHORDS_VERSE)
    bell_arpeggio(build, CHORDS_VERSE, octave=2)
    drums(build, FOUR_ON_FLOOR, accent=lambda row: min(64, 20 + (row - 3 * BAR) * 3))
    patterns.append(build)

    climax = Pattern()
    pad_chords(climax, CHORDS_VERSE, [32] * 4)
    bass_groove(climax, CHORDS_VERSE)
    drums(climax, GROOVE, crash_first=True)
    melody(climax, MELODY_CLIMAX, LEAD2, 46)
    patterns.append(climax)

    climax_theme = Pattern()
    pad_chords(climax_theme, CHORDS_THEME, [32] * 4)
    bass_groove(climax_theme, CHORDS_THEME)
    drums(climax_theme, GROOVE, crash_first=True)
    melody(climax_theme, MELODY_CLIMAX_THEME, LEAD2, 46)
    patterns.append(climax_theme)

    outro = Pattern()
    pad_chords(outro, CHORDS_OUTRO[:3], [30, 26, 22])
    outro.put(3 * BAR, CHORDS, period_of(chord_root("A", 2)), PAD, 0xC, 20)
    for row in range(3 * BAR + 1, ROWS):
        outro.put(row, CHORDS, effect=0xA, param=0x01)
    bass_held(outro, CHORDS_OUTRO, fade_last=True)
    melody(outro, ["E3 . . . . . . . . . . . . . . .", "C3 . . . . . . . . . . . . . . .",
                   "D3 . . . . . . . B2 . . . . . . .", "A2 . . . . . . . . . . . . . . ."],
           LEAD, 36)
    for row in range(3 * BAR + 4, ROWS):
        outro.put(row, MELODY, effect=0xA, param=0x02)
    drums(outro, ["C...............", "................", "................",
                  "K..............."])
    patterns.append(outro)
    return patterns


# --- file ------------------------------------------------------------------------------

def encode_cell(cell):
    period = cell.note if cell.note is not None else 0
    return bytes([(cell.sample & 0xF0) | ((period >> 8) & 0x0F), period & 0xFF,
                  ((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F), cell.param & 0xFF])


def write_module(path, samples, patterns, order):
    if len(samples) > 31 or len(patterns) > 64 or len(order) > 128:
        raise ValueError("the song does not fit a 31-sample, 64-pattern module")
    out = bytearray(b"glasswake".ljust(20, b"\0"))
    for index in range(31):
        if index < len(samples):
            s = samples[index]
            out += s.name.encode("ascii")[:22].ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(s.bytes) // 2, 0, s.volume, s.loop_start // 2,
                               s.loop_length // 2)
        else:
            out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(order), 127]) + bytes(order).ljust(128, b"\0") + b"M.K."
    for pattern in patterns:
        for row in pattern.rows:
            for cell in row:
                out += encode_cell(cell)
    for s in samples:
        out += s.bytes
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(out)
    return len(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    path = os.path.join(root, "data", "music", "glasswake.mod")
    patterns = compose()
    size = write_module(path, make_samples(), patterns, list(range(len(patterns))))
    row_ms = SPEED * 2500.0 / TEMPO
    print("wrote %s: %d bytes, %d positions, %.1f s" %
          (os.path.relpath(path, root), size, len(patterns), len(patterns) * ROWS * row_ms / 1000))


if __name__ == "__main__":
    main()
