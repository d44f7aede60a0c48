#!/usr/bin/env python3
"""Writes a 32,768-byte VOQ picture buffer as the editor records it, with a fixed seed.

The commands are framed as the recorder frames them (lines opened by CR LF "I#", at most five
commands a line, a line ended once it passes 45 bytes from its '#', a repeated point dropped)
and cover what the drawing tools record: lines and 'D' chains, points, rectangles, bars, 3-D
bars, circles, ovals, arcs, pies, fills, texts in all fonts, colour and style changes.

usage: make_picture_buffer.py OUTPUT [--seed N]
"""
import random
import sys

SIZE = 32768
BOG = -1


class Recorder:
    def __init__(self):
        self.buf = bytearray()
        self.cmd_count = 0
        self.split1 = 0
        self.rip = 1
        self.rap = 1

    def store(self, who, *params):
        aa = params[0]
        bb = params[1] if len(params) > 1 else BOG
        if who == "P" and aa == self.rip and bb == self.rap:
            return
        self.cmd_count += 1
        if self.cmd_count == 1:
            self.buf += b"\r\nI"
            self.split1 = len(self.buf)
            self.buf += b"#"
        self.buf += who.encode() + b">"
        self.buf += b",".join(str(max(p, 0)).encode() for p in params if p != BOG) + b":"
        self.rip, self.rap = aa, bb
        if self.cmd_count == 5:
            self.cmd_count = 0
        if len(self.buf) - self.split1 > 45:
            self.cmd_count = 0

    def text(self, x, y, words):
        # The text tool: a 'W' on a line of its own, its ':' turned into ',', then the text
        # and '@'.
        self.cmd_count = 0
        self.store("W", x, y)
        self.buf[-1:] = b","
        self.buf += words.encode() + b"@"


def picture(rng, rec):
    words = ["VOQ", "brush", "terminal", "paint", "hello", "BBS", "picture", "colour", "line"]
    while True:
        kind = rng.randrange(16)
        x, y = rng.randrange(640), rng.randrange(350)
        if kind == 0:
            rec.store("C", rng.randrange(4), rng.randrange(16))
        elif kind == 1:
            rec.store("L", x, y, rng.randrange(640), rng.randrange(350))
        elif kind == 2:
            rec.store("L", x, y, x + rng.randrange(-40, 40) % 640, y)
            for _ in range(rng.randrange(2, 6)):
                rec.store("D", rng.randrange(640), rng.randrange(350))
        elif kind == 3:
            rec.store("P", x, y)
        elif kind == 4:
            rec.store("Z", x, y, min(639, x + rng.randrange(5, 120)), min(349, y + rng.randrange(5, 80)))
        elif kind == 5:
            rec.store("B", x, y, min(639, x + rng.randrange(5, 120)), min(349, y + rng.randrange(5, 80)), 0)
        elif kind == 6:
            rec.store("B", x, y, min(639, x + rng.randrange(5, 80)), min(349, y + rng.randrange(5, 60)),
                      rng.randrange(2, 20), 1)
        elif kind == 7:
            rec.store("O", x, y, rng.randrange(3, 60))
        elif kind == 8:
            rec.store("Q", x, y, rng.randrange(3, 80), rng.randrange(3, 50))
        elif kind == 9:
            rec.store("K", x, y, rng.randrange(3, 60), rng.randrange(360), rng.randrange(360))
        elif kind == 10:
            rec.store("V", x, y, rng.randrange(3, 60), rng.randrange(180), rng.randrange(180, 360))
        elif kind == 11:
            # A fill inside an outline just drawn, as the fill tool is used.
            x2, y2 = min(639, x + rng.randrange(10, 100)), min(349, y + rng.randrange(10, 60))
            rec.store("H", 1)
            rec.store("Z", x, y, x2, y2)
            rec.store("F", (x + x2) // 2, (y + y2) // 2, 1)
        elif kind == 12:
            rec.store("E", rng.randrange(5), rng.randrange(1, 5), rng.randrange(2))
            rec.text(x, y, " ".join(rng.choice(words) for _ in range(rng.randrange(1, 4))))
        elif kind == 13:
            rec.store("A", rng.randrange(24))
            rec.store("H", rng.randrange(2))
        elif kind == 14:
            # Mostly solid lines, now and then a dotted, dashed or own pattern.
            style = 0 if rng.random() < 0.75 else rng.randrange(1, 5)
            rec.store("T", 2, style, rng.randrange(1, 256), rng.randrange(1, 257), rng.randrange(2))
            rec.store("T", 1, rng.randrange(8), rng.randrange(1, 4))
        else:
            rec.store("J", x, y, rng.randrange(3, 80), rng.randrange(3, 50), rng.randrange(360), rng.randrange(360))
        if len(rec.buf) > SIZE - 120:
            return


def main():
    args = sys.argv[1:]
    seed = 1987
    if "--seed" in args:
        i = args.index("--seed")
        seed = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    rng = random.Random(seed)
    rec = Recorder()
    picture(rng, rec)
    # A last text brings the buffer to exactly SIZE bytes.
    rec.cmd_count = 0
    head = len(rec.buf) + len(b"\r\nI#W>10,330,@")
    rec.text(10, 330, "".join(rng.choice("abcdefghij ") for _ in range(SIZE - head)))
    assert len(rec.buf) == SIZE, len(rec.buf)
    with open(args[0], "wb") as f:
        f.write(rec.buf)


if __name__ == "__main__":
    main()
