#!/usr/bin/env python3
"""Measures the delta codebooks of Indeo 3 and writes graphics/video/indeo3_codebooks.cpp.

The codebooks are facts of the codec, read here from an independent decoder used as a black box:
ffmpeg decodes small frames built for the purpose, and every code's deltas are worked out from the
planes it gives back. No decoder's source is involved.

The frames (160 x 160, intra, one cell per plane, the codebook offset selecting the codebook) are:
  - cell mode 1 with a pair code repeated on every code row, both pairs of the row from the same code;
  - cell mode 1 with a quad code repeated on every row;
  - cell mode 10 with the code repeated (a pair code on both words, a quad's low and high pairs),
    which shows the pairs spread over four pixels.
Every column carries one code; each row corrects the row above, so a column runs the code over 160 (80
in mode 10) predictors from mid-grey on, far enough for the smallest delta to wrap round. Samples are
7-bit values shifted left by one, corrected two at a time as one pair in mode 1 (a quad as two pairs)
and four at a time as one word in mode 10, with borrows running from a pixel into its right neighbour
and a carry out of the top bit lost; a delta is therefore seen only modulo 128 in its own pixel, and
its sign through the borrow it leaves in the next one. Each code's deltas are the only signed bytes
that give every row of every column exactly as ffmpeg does; a code with no such deltas, or with more
than one, stops the script.

Quads are combinations of the codebook's first pairs (a low pair for the left two pixels and a high
pair for the right two) laid out as a grid; the script checks that every measured quad is its grid
cell. Codebook 16 has one more quad, code 248, which ffmpeg refuses (it reads 248 as a special code in
every codebook); its deltas are the grid's last cell.

How to run it (the output is committed; only a change of the measurement needs this):
  tools/indeo3tables/measure_indeo3_codebooks.py --out graphics/video
It needs python3 and ffmpeg with its Indeo 3 decoder. test/graphics/video/indeo3_codebooks_test.cpp
reruns it when ffmpeg is installed and fails when its output differs from the committed file.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 160, 160
COLUMNS = WIDTH // 4
CHROMA_W = ((WIDTH // 4) + 3) & ~3
CHROMA_H = ((HEIGHT // 4) + 3) & ~3
PAIR_LIMITS = [195, 159, 133, 115, 101, 93, 87, 77, 195, 159, 133, 115, 101, 93, 87, 77,
               128, 79, 79, 79, 79, 79, 79, 79]
FIRST_SPECIAL = 248
EXTRA_QUAD_BOOK = 16  # the codebook whose code 248 is a quad
OUTPUT = "indeo3_codebooks.cpp"


def fail(msg):
    sys.exit("measure_indeo3_codebooks: " + msg)


# --- Writing frames -------------------------------------------------------------------------------

class Codes:
    """The code bytes of a plane: 2-bit codes packed from the top of a byte down, whole bytes after it."""

    def __init__(self):
        self.data = bytearray()
        self.bit_byte = -1
        self.used = 4

    def code(self, c):
        if self.used == 4:
            self.data.append(0)
            self.bit_byte = len(self.data) - 1
            self.used = 0
        self.data[self.bit_byte] |= c << (6 - 2 * self.used)
        self.used += 1

    def put(self, *values):
        self.data.extend(values)


def vq_cell(mode_byte, rows):
    """One intra cell coding the whole plane: rows is a list of the code bytes of each block."""
    c = Codes()
    c.code(2)  # no motion vector
    c.code(3)  # a vector-quantised cell
    c.put(mode_byte)
    for block in rows:
        c.put(*block)
    # ffmpeg reads a little past the last code of some cell modes.
    return bytes(c.data) + bytes(16)


def grey_chroma():
    copy_rest = [[253]] * ((CHROMA_W // 4) * (CHROMA_H // 4))
    return vq_cell(0x00, copy_rest)


def frame(number, book, y_codes):
    """An Indeo 3 frame. ffmpeg wants the codec version 32 and the data size in bits."""
    f = bytearray(48) + bytearray(16)  # the header and an all-zero pair table
    offsets = []
    for plane in (y_codes, grey_chroma(), grey_chroma()):
        offsets.append(len(f) - 16)
        f += struct.pack("<I", 0) + plane  # no motion vectors
    f += bytes(32)
    size = len(f)
    struct.pack_into("<IIII", f, 0, 0x46524D48 ^ number ^ size, 0, number, size)
    struct.pack_into("<HHIB", f, 16, 32, 0, size * 8, book)
    struct.pack_into("<HHIII", f, 28, HEIGHT, WIDTH, *offsets)
    return bytes(f)


def riff_chunk(tag, data):
    out = tag + struct.pack("<I", len(data)) + data
    return out + b"\0" if len(data) & 1 else out


def avi(frames):
    avih = struct.pack("<10I", 100000, 0, 0, 0x10, len(frames), 0, 1, 0, WIDTH, HEIGHT) + bytes(16)
    strh = (b"vidsIV32" + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, 1, 10, 0, len(frames), 0, 0xFFFFFFFF, 0) +
            struct.pack("<hhhh", 0, 0, WIDTH, HEIGHT))
    strf = struct.pack("<IiiHH", 40, WIDTH, HEIGHT, 1, 24) + b"IV32" + struct.pack("<IiiII", 0, 0, 0, 0, 0)
    strl = riff_chunk(b"LIST", b"strl" + riff_chunk(b"strh", strh) + riff_chunk(b"strf", strf))
    hdrl = riff_chunk(b"LIST", b"hdrl" + riff_chunk(b"avih", avih) + strl)
    movi, index = b"movi", b""
    for f in frames:
        index += b"00dc" + struct.pack("<III", 0x10, len(movi), len(f))
        movi += riff_chunk(b"00dc", f)
    return riff_chunk(b"RIFF", b"AVI " + hdrl + riff_chunk(b"LIST", movi) + riff_chunk(b"idx1", index))


def decode_luma(frames):
    """ffmpeg's Y plane of every frame, as rows of bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "codebooks.avi")
        with open(path, "wb") as f:
            f.write(avi(frames))
        run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                              "-pix_fmt", "yuv410p", "-"], capture_output=True)
    if run.returncode != 0 or run.stderr:
        fail("ffmpeg failed: " + run.stderr.decode(errors="replace").strip())
    frame_size = WIDTH * HEIGHT + 2 * ((WIDTH + 3) // 4) * ((HEIGHT + 3) // 4)
    if len(run.stdout) != frame_size * len(frames):
        fail("ffmpeg gave %d bytes for %d frames" % (len(run.stdout), len(frames)))
    out = []
    for n in range(len(frames)):
        y = run.stdout[n * frame_size:n * frame_size + WIDTH * HEIGHT]
        out.append([y[r * WIDTH:(r + 1) * WIDTH] for r in range(HEIGHT)])
    return out


# --- The sample arithmetic ------------------------------------------------------------------------
# A row of a column is one integer, its first pixel in the low byte (a 4-pixel word, or two words in
# mode 10 with the left word low).

def addend(deltas):
    """Signed deltas as one number: a negative delta borrows from the pixel on its right."""
    return sum(d << (8 * i) for i, d in enumerate(deltas))


def correct_word(word, entry):
    """Four samples corrected by a 32-bit addend of 7-bit deltas."""
    return (((word >> 1) + entry) << 1) & 0xFEFEFEFE


def correct_pair(pair, entry):
    """Two samples corrected by a 16-bit pair of 7-bit deltas."""
    return (2 * entry + pair) & 0xFEFE


def average(a, b):
    return ((a >> 1) + (b >> 1)) & 0xFEFEFEFEFEFEFEFE


GREY = 0x80808080


# --- What a column of each kind of frame shows ----------------------------------------------------
# Each simulation yields the column's rows for the code's deltas d.

def column_mode1_pair(d):
    entry = addend(d)
    row = GREY
    for _ in range(HEIGHT):
        row = correct_pair(row & 0xFFFF, entry) | correct_pair(row >> 16, entry) << 16
        yield row


def column_mode1_quad(d):
    # A quad of a 4 x 4 block corrects the row as two pairs: no borrow runs from one into the other.
    low, high = addend(d[:2]), addend(d[2:])
    row = GREY
    for _ in range(HEIGHT):
        row = correct_pair(row & 0xFFFF, low) | correct_pair(row >> 16, high) << 16
        yield row


def column_mode10(d, quad):
    lo = addend([d[0], d[0], d[1], d[1]])
    hi = addend([d[2], d[2], d[3], d[3]]) if quad else lo
    above = GREY | GREY << 32
    for r in range(HEIGHT // 2):
        pred = above
        if r == 0:  # the first band's row above is doubled horizontally
            pred = (above & 0x00FF00FF00FF00FF) * 0x101
        r1 = correct_word(pred & 0xFFFFFFFF, lo) | correct_word(pred >> 32, hi) << 32
        yield r1 if r == 0 else average(above, r1)  # the cell starts at the plane's top
        yield r1
        above = r1


def simulate(kind, d, quad):
    if kind == "mode10":
        return column_mode10(d, quad)
    return column_mode1_quad(d) if quad else column_mode1_pair(d)


def byte_mask(positions):
    return sum(0xFF << (8 * k) for k in positions)


# Which delta each sample of a column depends on last (a delta affects only its pixel and those to
# its right in the same word or pair).
PAIR_LAST = {"mode1": [0, 1, 0, 1], "mode10": [0, 0, 1, 1, 0, 0, 1, 1]}
QUAD_LAST = {"mode1": [0, 1, 2, 3], "mode10": [0, 0, 1, 1, 2, 2, 3, 3]}


def fits(observed, d, quad, masks):
    for kind, rows in observed.items():
        mask = masks[kind]
        for sim, seen in zip(simulate(kind, d, quad), rows):
            if (sim ^ seen) & mask:
                return False
    return True


def candidates(observed, i):
    """The deltas that can give delta i's first sample of the mode 1 column's top row: the sample is
    the delta modulo 128 over mid-grey, less a borrow from the pixel on its left."""
    first = (observed["mode1"][0] >> (8 * i) & 0xFF) // 2 - 64
    return [v for v in range(-128, 128) if (v - first) % 128 in (0, 1)]


def solve(observed, quad, label):
    """The only signed deltas that reproduce every observed column of the code."""
    last = QUAD_LAST if quad else PAIR_LAST
    count = 4 if quad else 2
    everything = {kind: byte_mask(range(len(deps))) for kind, deps in last.items()}
    prefixes = [[]]
    for i in range(count):
        masks = {kind: byte_mask([k for k, dep in enumerate(deps) if dep == i]) for kind, deps in last.items()}
        prefixes = [prefix + [v] for prefix in prefixes for v in candidates(observed, i)
                    if fits(observed, prefix + [v] + [0] * (count - i - 1), quad, masks)]
        if not prefixes:
            fail("no deltas give what ffmpeg shows for %s" % label)
    # Later deltas cannot change earlier samples; check the whole columns once more.
    full = [d for d in prefixes if fits(observed, d, quad, everything)]
    if len(full) != 1:
        fail("%s: %d sets of deltas fit what ffmpeg shows: %s" % (label, len(full), full))
    return full[0]


# --- The measurement ------------------------------------------------------------------------------

def column_codes(group, k, quad):
    """The bytes of one block of column k: its code on each of the four code rows (a pair code twice,
    for both pairs of the row); columns past the group get the pair (0, 0)."""
    if k >= len(group):
        return [0] * 8
    return [group[k]] * (4 if quad else 8)


def plan():
    """(book, kind, codes of each column, y cell) for every frame."""
    jobs = []
    for book in range(24):
        limit = PAIR_LIMITS[book]
        for quad, codes in ((False, list(range(limit))), (True, list(range(limit, FIRST_SPECIAL)))):
            for s in range(0, len(codes), COLUMNS):
                group = codes[s:s + COLUMNS]
                blocks = []
                for band in range(HEIGHT // 4):
                    for k in range(COLUMNS):
                        blocks.append(column_codes(group, k, quad))
                jobs.append((book, "mode1", group, vq_cell(0x10, blocks)))
            for s in range(0, len(codes), COLUMNS // 2):
                group = codes[s:s + COLUMNS // 2]
                blocks = []
                for band in range(HEIGHT // 8):
                    for k in range(COLUMNS // 2):
                        blocks.append(column_codes(group, k, quad))
                jobs.append((book, "mode10", group, vq_cell(0xA0, blocks)))
    return jobs


def measure():
    jobs = plan()
    planes = decode_luma([frame(n, book, cell) for n, (book, _, _, cell) in enumerate(jobs)])
    seen = {}
    for (book, kind, group, _), rows in zip(jobs, planes):
        width = 8 if kind == "mode10" else 4
        for k, code in enumerate(group):
            column = [int.from_bytes(r[k * width:(k + 1) * width], "little") for r in rows]
            seen.setdefault((book, code), {})[kind] = column
    books = []
    for book in range(24):
        limit = PAIR_LIMITS[book]
        books.append([solve(seen[(book, c)], c >= limit, "codebook %d code %d" % (book, c))
                      for c in range(FIRST_SPECIAL)])
    return books


def quad_grid(book, entries):
    """Checks that the quads are the grid of the first pairs; returns the grid's last cell's deltas
    when it lies beyond the measured quads."""
    limit = PAIR_LIMITS[book]
    pairs = [tuple(e) for e in entries[:limit]]
    quads = [tuple(e) for e in entries[limit:]]
    # The grid's side: the number of distinct low pairs (high pairs) before the high (low) one changes.
    low_fastest = quads[1][2:] == quads[0][2:]
    side = 1
    fixed = slice(2, 4) if low_fastest else slice(0, 2)
    while side < len(quads) and quads[side][fixed] == quads[0][fixed]:
        side += 1
    for q, quad in enumerate(quads + [None]):
        slow, fast = divmod(q, side)
        low, high = (fast, slow) if low_fastest else (slow, fast)
        cell = pairs[low] + pairs[high]
        if quad is None:
            return list(cell)
        if quad != cell:
            fail("codebook %d quad %d is not the grid cell of pairs %d and %d" % (book, limit + q, low, high))


def emit(books):
    lines = [
        "// Generated by tools/indeo3tables/measure_indeo3_codebooks.py from ffmpeg's decoding of frames it",
        "// makes; do not edit. The deltas of every pair code (two) and quad code (four), in 7-bit sample",
        "// units, left pixel first; codebook 16's code 248 completes its grid of quads.",
        '#include "graphics/video/indeo3_tables.h"',
        "",
        "namespace Graphics {",
        "",
        "// clang-format off",
        "const int8 kIndeo3Deltas[kIndeo3Codebooks][kIndeo3DeltaCodes][4] = {",
    ]
    for book, entries in enumerate(books):
        limit = PAIR_LIMITS[book]
        lines.append("\t// codebook %d: %d pair codes, %d quad codes" % (book, limit, len(entries) - limit))
        lines.append("\t{")
        for s in range(0, len(entries), 8):
            lines.append("\t\t" + " ".join("{%s}," % ", ".join(str(v) for v in e) for e in entries[s:s + 8]))
        lines.append("\t},")
    lines += ["};", "// clang-format on", "", "} // End of namespace Graphics", ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True, help="output directory (graphics/video)")
    args = ap.parse_args()
    books = measure()
    for book, entries in enumerate(books):
        extra = quad_grid(book, entries)
        if book == EXTRA_QUAD_BOOK:
            entries.append(extra)
    path = os.path.join(args.out, OUTPUT)
    with open(path, "w") as f:
        f.write(emit(books))
    print("wrote", path)


if __name__ == "__main__":
    main()
