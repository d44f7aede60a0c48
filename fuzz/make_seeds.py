#!/usr/bin/env python3
"""Writes small seed files for the song and bank fuzzers: make_seeds.py MUS_DIR BANK_DIR.

Songs: a 70-byte header and a few events of each kind (program change, notes, after-touch,
pitch bend, a tempo change, timing overflows, a bad status byte, running status, percussion
mode). Banks: empty, three timbres, definitions after a gap, and a name of eight characters.
"""
import os
import struct
import sys


def song(events, tick_beat=48, beat_measure=4, sound_mode=0, tempo=120, data_size=None):
    header = bytearray(70)
    header[0] = 1
    header[36] = tick_beat
    header[37] = beat_measure
    struct.pack_into("<I", header, 42, len(events) if data_size is None else data_size)
    header[58] = sound_mode
    header[59] = 1
    struct.pack_into("<H", header, 60, tempo)
    return bytes(header) + bytes(events)


def bank(names, gap=0):
    n = len(names)
    out = bytearray(struct.pack("<BBHH", 1, 0, n, 6 + 9 * n + gap))
    for name in names:
        out += name.encode().ljust(9, b"\0")[:9]
    out += b"\xee" * gap
    for i in range(n):
        out += struct.pack("<28h", *[(i * 7 + e * 3) % 16 for e in range(28)])
    return bytes(out)


SONGS = {
    "notes": song([0, 0xC0, 1, 0, 0x90, 60, 100, 0, 0x91, 64, 90, 4, 0x80, 60, 0, 2, 0xFC]),
    "running_status": song([0, 0x90, 60, 100, 2, 62, 100, 2, 64, 0, 1, 0xFC]),
    "touch_and_bend": song([0, 0x90, 60, 100, 3, 0xA0, 70, 3, 0xE0, 0x00, 0x48, 3, 0xB0, 1, 2, 3, 0xD0, 5, 1, 0xFC]),
    "tempo_change": song([0, 0x90, 60, 100, 3, 0xF0, 0x7F, 0x00, 0x01, 0x40, 0xF7, 4, 0xF0, 1, 2, 0xF7, 0, 0x80, 60, 0, 1, 0xFC]),
    "overflow": song([0, 0x90, 60, 100, 0xF8, 0x10, 0x80, 60, 0, 0xF8, 0xF8, 0x05, 0x90, 62, 90, 1, 0xFC]),
    "bad_status": song([0, 0x90, 60, 100, 0x10, 0xF1, 5, 7, 0x91, 62, 100, 1, 0xFC]),
    "percussion": song([0, 0xC6, 2, 0, 0x96, 36, 100, 0, 0x9A, 60, 90, 8, 0x86, 36, 0, 1, 0xFC], sound_mode=1),
    "no_end": song([0, 0x90, 60, 100, 4, 0x80, 60, 0], data_size=2000),
    "no_measures": song([0, 0x90, 60, 100, 9, 0x80, 60, 0, 1, 0xFC], tick_beat=0, beat_measure=0),
}

BANKS = {
    "empty": bank([]),
    "three": bank(["A", "B", "C"]),
    "gap": bank(["ONE", "TWO"], gap=10),
    "eight_chars": bank(["PIANO1", "EIGHTCHR"]),
}


def main():
    mus_dir, bank_dir = sys.argv[1], sys.argv[2]
    for d, files, ext in ((mus_dir, SONGS, ".mus"), (bank_dir, BANKS, ".snd")):
        os.makedirs(d, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(d, name + ext), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
