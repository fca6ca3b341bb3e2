#!/usr/bin/env python3
"""Looks at a screenshot of the game's window (PPM) just after a piece appeared and prints the
keys that turn, move and drop it where a simple board evaluation likes it best.

    bot.py SHOT.ppm vorna.pce

Used by record.sh to play the kept games through the X server; it sees only the picture."""
import sys


def read_ppm(path):
    data = open(path, 'rb').read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            while data[at:at + 1] != b'\n':
                at += 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    raw = data[at + 1:]
    if int(fields[3]) > 255:  # two bytes a sample, high first: keep the high ones
        raw = raw[0::2]
    return width, height, raw


def picture_rect(width, height):
    # The largest 4:3 picture that fits the window, centred.
    w, h = width, width * 3 // 4
    if h > height:
        w, h = height * 4 // 3, height
    return (width - w) // 2, (height - h) // 2, w, h


def shapes(path):
    digits = [c - 48 for c in open(path, 'rb').read()[:448]]
    table = {}
    at = 0
    for kind in range(1, 8):
        for rot in range(1, 5):
            cells = []
            for y in range(1, 5):
                for x in range(1, 5):
                    if digits[at] == 1:
                        cells.append((x - 1, y - 1))
                    at += 1
            table[kind, rot] = cells
    return table


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    table = shapes(sys.argv[2])
    rx, ry, rw, rh = picture_rect(width, height)

    def filled(col, row):
        sx = 92 + 11 * col + 5
        sy = 5 + 9 * (row - 1) + 4
        px = rx + (sx * rw + rw // 2) // 320
        py = ry + (sy * rh + rh // 2) // 200
        i = 3 * (py * width + px)
        return sum(pixels[i:i + 3]) > 60

    grid = {(c, r): filled(c, r) for c in range(1, 12) for r in range(1, 21)}

    # The piece just spawned: column 5, turned once, in row 1 (or a row or two lower).
    best = None
    for row in (1, 2, 3):
        for kind in range(1, 8):
            cells = [(5 + x, row + y) for x, y in table[kind, 1]]
            if all(grid.get(c, False) for c in cells):
                extra = sum(grid[c, r] for c in range(5, 9) for r in range(row, row + 4)
                            if r <= 20 and (c, r) not in cells)
                if best is None or extra < best[0]:
                    best = (extra, kind, row, cells)
        if best is not None:
            break
    if best is None:
        return
    _, kind, row0, cells = best
    for c in cells:
        grid[c] = False

    def fits(rot, col, row):
        for x, y in table[kind, rot]:
            c, r = col + x, row + y
            if c < 1 or c > 11 or r < 1 or r > 20 or grid[c, r]:
                return False
        return True

    def evaluate(board):
        heights = []
        holes = 0
        for c in range(1, 12):
            top = 21
            for r in range(1, 21):
                if board[c, r]:
                    top = r
                    break
            heights.append(21 - top)
            holes += sum(1 for r in range(top, 21) if not board[c, r])
        bumps = sum(abs(heights[i] - heights[i + 1]) for i in range(10))
        return -0.51 * sum(heights) - 0.36 * holes * 2 - 0.18 * bumps

    choice = None
    for rot in range(1, 5):
        # Turned where it spawned, one turn at a time, then moved one column at a time.
        if not all(fits(r, 5, row0) for r in range(1, rot + 1)):
            continue
        for col in range(-3, 12):
            step = 1 if col > 5 else -1
            if not all(fits(rot, c, row0) for c in range(5, col + step, step)):
                continue
            row = row0
            while fits(rot, col, row + 1):
                row += 1
            board = dict(grid)
            for x, y in table[kind, rot]:
                board[col + x, row + y] = True
            full = [r for r in range(1, 21) if all(board[c, r] for c in range(1, 12))]
            for r in full:
                for c in range(1, 12):
                    board[c, r] = False
            # Rows above fall into the cleared ones.
            rows = [r for r in range(20, 0, -1) if r not in full]
            packed = {(c, r): False for c in range(1, 12) for r in range(1, 21)}
            for i, r in enumerate(rows):
                for c in range(1, 12):
                    packed[c, 20 - i] = board[c, r]
            score = evaluate(packed) + 0.76 * len(full) * 3
            if choice is None or score > choice[0]:
                choice = (score, rot, col)
    if choice is None:
        print('Down')
        return
    _, rot, col = choice
    keys = ['Up'] * (rot - 1)
    keys += ['Left'] * max(0, 5 - col) + ['Right'] * max(0, col - 5)
    keys.append('Down')
    print(' '.join(keys))


main()
