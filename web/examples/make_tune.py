#!/usr/bin/env python3
"""Writes a short tune of our own as a song file and a timbre bank for the converter:
tune.mus (melodic mode, 120 beats a minute, 48 ticks a beat) and tune.snd (two timbres).

usage: make_tune.py OUT_DIR
"""
import os
import struct
import sys

# A timbre: 13 parameters of the modulator, 13 of the carrier (ksl, multiple, feedback, attack,
# sustain, sustaining envelope, decay, release, level, am, vibrato, ksr, fm), the two wave selects.
BELL = [0, 1, 3, 15, 6, 0, 4, 5, 22, 0, 0, 0, 1,
        0, 1, 0, 14, 5, 0, 3, 5, 0, 0, 0, 0, 0,
        0, 0]
ORGAN = [0, 2, 2, 13, 3, 1, 2, 6, 30, 0, 1, 0, 1,
         0, 1, 0, 13, 2, 1, 2, 6, 2, 0, 0, 0, 0,
         0, 0]

EIGHTH = 24  # ticks

# (voice, note, start in eighths, length in eighths, volume)
MELODY = [64, 67, 69, 67, 64, 62, 60, 62, 64, 64, 62, 62, 60, None, 67, 72,
          71, 69, 67, 69, 71, 72, 74, 72, 71, 69, 67, 65, 64, 62, 60, None]
BASS = [48, 55, 53, 55, 48, 55, 43, 48]


def notes():
    out = []
    for i, n in enumerate(MELODY):
        if n is not None:
            out.append((0, n, i, 1, 110))
    for i, n in enumerate(BASS):
        out.append((1, n, 4 * i, 4, 80))
    return out


def song_events():
    timed = []  # (tick, order, bytes): note-offs before note-ons at the same tick
    for voice, note, start, length, volume in notes():
        timed.append((start * EIGHTH, 1, bytes([0x90 | voice, note, volume])))
        timed.append(((start + length) * EIGHTH - 2, 0, bytes([0x80 | voice, note, 0])))
    timed.sort()
    events = bytearray([0, 0xC0, 0, 0, 0xC1, 1])
    now = 0
    for tick, _, event in timed:
        delta = tick - now
        assert 0 <= delta < 240
        events += bytes([delta]) + event
        now = tick
    events += bytes([EIGHTH * 2, 0xFC])
    return bytes(events)


def song_file():
    events = song_events()
    header = bytearray(70)
    header[0] = 1
    header[36] = 48  # ticks a beat
    header[37] = 4   # beats a measure
    header[42:46] = struct.pack("<I", len(events))
    header[58] = 0   # melodic
    header[59] = 1   # pitch-bend range
    header[60:62] = struct.pack("<H", 120)
    return bytes(header) + events


def bank_file():
    timbres = [("bell", BELL), ("organ", ORGAN)]
    n = len(timbres)
    out = bytearray(struct.pack("<BBHH", 1, 0, n, 6 + 9 * n))
    for name, _ in timbres:
        out += name.encode().ljust(9, b"\0")
    for _, t in timbres:
        out += struct.pack("<28h", *t)
    return bytes(out)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "tune.mus"), "wb") as f:
        f.write(song_file())
    with open(os.path.join(out, "tune.snd"), "wb") as f:
        f.write(bank_file())


if __name__ == "__main__":
    main()
