#!/usr/bin/env python3
"""Draws the demo's pictures and writes its music loop, with the standard library alone.

    python3 samples/demo/art/make_art.py        # rewrites the files below

The palette is the one the Lua uses (demo.ui.lua): night blue, slate, teal, amber and a warm
white. Version 2's banner (update/) is the same picture in coral, so the update shows.
"""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.dirname(HERE)

NIGHT = (20, 27, 45)
SLATE = (31, 42, 68)
TEAL = (46, 196, 182)
AMBER = (255, 159, 28)
CORAL = (231, 76, 60)
WHITE = (244, 241, 222)


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) in 0..255, y from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def coverage(inside, x, y, n=3):
    """The part of pixel (x, y) that inside(px, py) covers, sampled n x n."""
    hits = 0
    for j in range(n):
        for i in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def logo(path, size=256):
    """The emblem: a teal ring around an amber diamond, on transparent ground."""
    c = size / 2
    def ring(px, py):
        d = math.hypot(px - c, py - c)
        return size * 0.36 <= d <= size * 0.46
    def diamond(px, py):
        return abs(px - c) + abs(py - c) <= size * 0.24
    def notch(px, py):
        return abs(px - c) + abs(py - c) <= size * 0.10
    def pixel(x, y):
        r = coverage(ring, x, y)
        d = coverage(diamond, x, y) * (1 - coverage(notch, x, y))
        if d > 0:
            return (*AMBER, int(255 * d)) if r == 0 else (*mix(TEAL, AMBER, d), 255)
        if r > 0:
            return (*TEAL, int(255 * r))
        return (0, 0, 0, 0)
    write_png(path, size, size, pixel)


def banner(path, accent, width=960, height=240):
    """The lobby's banner: slate ground, a soft glow of the accent on the left and three hills."""
    def pixel(x, y):
        glow = math.exp(-(((x - 140) / 260) ** 2 + ((y - 120) / 160) ** 2))
        base = mix(SLATE, NIGHT, y / height)
        col = mix(base, accent, 0.55 * glow)
        for k, (cx, h) in enumerate(((620, 90), (760, 130), (900, 70))):
            top = height - h * math.exp(-((x - cx) / 90.0) ** 2)
            if y >= top:
                col = mix(col, accent, 0.18 + 0.12 * k)
        stripe = 1.0 if y >= height - 6 else 0.0
        col = mix(col, accent, stripe)
        return (*col, 255)
    write_png(path, width, height, pixel)


def music(path, seconds=8.0, rate=22050):
    """Four bars of a calm arpeggio (A minor, F, C, G) over a soft pad, made to loop."""
    chords = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]
    freq = lambda m: 440.0 * 2 ** ((m - 69) / 12.0)
    frames = int(seconds * rate)
    bar = frames // 4
    step = bar // 8
    out = bytearray()
    for n in range(frames):
        b = n // bar
        chord = chords[b]
        t = n / rate
        pad = sum(math.sin(2 * math.pi * freq(m - 12) * t) for m in chord) / 3
        pad *= 0.18 * (0.6 + 0.4 * math.sin(math.pi * (n % bar) / bar))
        k = (n % bar) // step
        note = chord[k % 3] + (12 if k >= 4 else 0)
        age = (n % step) / rate
        pluck = math.sin(2 * math.pi * freq(note) * t) * math.exp(-age * 6.0) * 0.32
        v = pad + pluck
        fade = min(1.0, n / 400.0, (frames - n) / 400.0)
        out.extend(struct.pack("<h", int(max(-1.0, min(1.0, v * fade)) * 30000)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(out))


if __name__ == "__main__":
    logo(os.path.join(DEMO, "assets/art/demo_logo.sprite.png"))
    banner(os.path.join(DEMO, "assets/art/lobby_banner.sprite.png"), AMBER)
    banner(os.path.join(DEMO, "update/assets/art/lobby_banner.sprite.png"), CORAL)
    music(os.path.join(DEMO, "assets/audio/lobby_loop.wav"))
