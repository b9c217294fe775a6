#!/usr/bin/env python3
"""Writes payload/tamilo/images/download.wav: the client's short "download
finished" chime, two soft sine notes (22,050 Hz, 16-bit mono, 0.3 s)."""
import math
import os
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 22050


def note(freq, seconds, volume=0.35):
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        envelope = min(1.0, i / (RATE * 0.005)) * math.exp(-6.0 * t)
        yield volume * envelope * math.sin(2 * math.pi * freq * t)


def main():
    samples = list(note(880.0, 0.12)) + list(note(1318.5, 0.18))
    path = os.path.join(ROOT, "payload", "tamilo", "images", "download.wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


if __name__ == "__main__":
    main()
