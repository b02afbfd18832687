#!/usr/bin/env python3
"""Synthesises the four sound cues of FTP-Ladewart (hit, upl, del, err) as short wave files.

The cues are made here, from sine tones, so the program ships sounds of its own. Run it again
after changing a recipe; the output is the same on every run.

    data/sounds/make-cues.py [folder]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
PEAK = 0.45 * 32767

# Each cue: a list of (start seconds, length seconds, start Hz, end Hz) notes.
CUES = {
    # A short bright tick: a transfer is about to start.
    "hit": [(0.00, 0.07, 1320, 1760)],
    # Two rising notes: uploaded.
    "upl": [(0.00, 0.09, 784, 784), (0.10, 0.14, 1175, 1175)],
    # Two falling notes: deleted on the server.
    "del": [(0.00, 0.09, 1175, 1175), (0.10, 0.14, 659, 659)],
    # Two low, rough pulses: something went wrong.
    "err": [(0.00, 0.16, 233, 220), (0.22, 0.22, 233, 196)],
}

# Overtones make the error cue rough and the others round.
TIMBRE = {"err": [(1, 1.0), (2, 0.5), (3, 0.35)], None: [(1, 1.0), (2, 0.12)]}


def envelope(t, length):
    attack, release = 0.005, min(0.04, length / 2)
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def render(name, notes):
    timbre = TIMBRE.get(name, TIMBRE[None])
    norm = sum(weight for _, weight in timbre)
    total = max(start + length for start, length, _, _ in notes) + 0.02
    samples = [0.0] * int(total * RATE)
    for start, length, f0, f1 in notes:
        phase = 0.0
        first = int(start * RATE)
        for n in range(int(length * RATE)):
            t = n / RATE
            phase += 2 * math.pi * (f0 + (f1 - f0) * t / length) / RATE
            tone = sum(weight * math.sin(k * phase) for k, weight in timbre) / norm
            samples[first + n] += tone * envelope(t, length)
    return b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * PEAK)) for s in samples)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent
    for name, notes in CUES.items():
        with wave.open(str(folder / f"{name}.WAV"), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(render(name, notes))


if __name__ == "__main__":
    main()
