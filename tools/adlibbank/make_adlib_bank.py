#!/usr/bin/env python3
"""Writes audio/midi/adlib-bank.cpp: the AdLib driver's General MIDI bank (128 programs) and drum bank
(39 drums). A few rows are the driver's own designs and stay as they are; every other row is converted
from the GENMIDI lump (an OPL2 bank of 128 melodic and 47 percussion instruments) that Debian's freedoom
package ships inside its WAD files, under the BSD licence its copyright file states.

A converted row takes the first voice of its GENMIDI instrument: both operators' characteristic (0x20),
key scale level and level (0x40), attack/decay (0x60), sustain/release (0x80) and waveform (0xE0), and the
feedback/connection byte (0xC0). The driver keeps attack/decay and sustain/release complemented, a loudness
instead of an attenuation and a velocity sensitivity beside the waveform; the note offset and a drum's fixed
note become a scaling of the frequency multiples. Instruments of two voices lose the second one and its fine
tuning (the driver plays one OPL voice per note).

Usage: make_adlib_bank.py [--wad WAD] [--copyright FILE] [--out FILE]
  --wad        a WAD file holding a GENMIDI lump (default: Debian's freedoom2.wad)
  --copyright  the freedoom package's copyright file, whose licence heads the output
  --out        the file to write (default: audio/midi/adlib-bank.cpp of this tree)
"""
import argparse
import math
import os
from fractions import Fraction
import struct
import sys

DEFAULT_WAD = "/usr/share/games/doom/freedoom2.wad"
DEFAULT_COPYRIGHT = "/usr/share/doc/freedoom/copyright"


def fail(msg):
    sys.exit("make_adlib_bank.py: " + msg)


# WAD files ------------------------------------------------------------------------------------------------

# Header: "IWAD" or "PWAD", lump count, directory offset; directory entries: offset, size, 8-byte name.
WAD_HEADER = struct.Struct("<4sii")
WAD_ENTRY = struct.Struct("<ii8s")


def read_lump(path, wanted):
    """The bytes of the first lump named `wanted` in the WAD at path."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    if len(data) < WAD_HEADER.size:
        fail("%s: too short for a WAD header" % path)
    magic, count, dir_offset = WAD_HEADER.unpack_from(data, 0)
    if magic not in (b"IWAD", b"PWAD"):
        fail("%s: not a WAD file" % path)
    if count < 0 or dir_offset < 0 or dir_offset + count * WAD_ENTRY.size > len(data):
        fail("%s: the lump directory lies outside the file" % path)
    for i in range(count):
        offset, size, name = WAD_ENTRY.unpack_from(data, dir_offset + i * WAD_ENTRY.size)
        if name.rstrip(b"\0") != wanted:
            continue
        if offset < 0 or size < 0 or offset + size > len(data):
            fail("%s: lump %s lies outside the file" % (path, wanted.decode()))
        return data[offset:offset + size]
    fail("%s: no %s lump" % (path, wanted.decode()))


# GENMIDI ----------------------------------------------------------------------------------------------------

GENMIDI_MAGIC = b"#OPL_II#"
GENMIDI_COUNT = 175          # 128 General MIDI programs, then percussion keys 35..81
GENMIDI_FIRST_DRUM_KEY = 35
# One record: flags (1 fixed note, 4 two voices), fine tuning of the second voice, the fixed note, then two
# voices. A voice: modulator characteristic, attack/decay, sustain/release, waveform, key scale level
# (bits 6-7), level; the 0xC0 feedback/connection byte; the same six for the carrier; a spare byte; a signed
# note offset in semitones. The 32-byte names follow all records.
RECORD = struct.Struct("<HBB")
VOICE = struct.Struct("<6BB6BBh")
NAME_SIZE = 32
FLAG_FIXED_NOTE = 1
FLAG_TWO_VOICES = 4


class Operator:
    def __init__(self, characteristic, attack_decay, sustain_release, waveform, key_scale, level):
        self.characteristic = characteristic
        self.attack_decay = attack_decay
        self.sustain_release = sustain_release
        self.waveform = waveform
        self.key_scale = key_scale
        self.level = level  # attenuation, 0 loudest


class GenmidiInstrument:
    def __init__(self, flags, fixed_note, voice, name):
        self.fixed = bool(flags & FLAG_FIXED_NOTE)
        self.fixed_note = fixed_note
        self.name = name
        f = VOICE.unpack(voice)
        self.mod = Operator(*f[0:6])
        self.feedback = f[6]
        self.car = Operator(*f[7:13])
        self.note_offset = f[14]

    def silent(self):
        """The bank's placeholder: both operators at full attenuation and no envelope."""
        return all(o.level == 63 and o.attack_decay == 0 and o.sustain_release == 0 for o in (self.mod, self.car))


def parse_genmidi(lump):
    size = len(GENMIDI_MAGIC) + GENMIDI_COUNT * (RECORD.size + 2 * VOICE.size + NAME_SIZE)
    if len(lump) < size or not lump.startswith(GENMIDI_MAGIC):
        fail("the GENMIDI lump is not an OPL2 bank of %d instruments" % GENMIDI_COUNT)
    names_at = len(GENMIDI_MAGIC) + GENMIDI_COUNT * (RECORD.size + 2 * VOICE.size)
    bank = []
    for i in range(GENMIDI_COUNT):
        at = len(GENMIDI_MAGIC) + i * (RECORD.size + 2 * VOICE.size)
        flags, _fine_tune, fixed_note = RECORD.unpack_from(lump, at)
        # Only the first voice is kept: the driver plays one OPL voice per note.
        voice = lump[at + RECORD.size:at + RECORD.size + VOICE.size]
        name = lump[names_at + i * NAME_SIZE:names_at + (i + 1) * NAME_SIZE].split(b"\0")[0].decode("latin-1")
        bank.append(GenmidiInstrument(flags, fixed_note, voice, name))
    check_genmidi(bank)
    return bank


def check_genmidi(bank):
    """The record layout read right: register fields in their ranges, every sounding drum at a fixed note,
    no melodic instrument at one, melodic note offsets in whole octaves."""
    for i, ins in enumerate(bank):
        for o in (ins.mod, ins.car):
            if o.waveform > 3 or o.key_scale & 0x3F or o.level > 63:
                fail("GENMIDI instrument %d (%s) has fields outside OPL2 registers" % (i, ins.name))
        drum = i >= 128
        if not ins.silent() and ins.fixed != drum:
            fail("GENMIDI instrument %d (%s): a fixed note belongs to the drums alone" % (i, ins.name))
        if not drum and ins.note_offset % 12:
            fail("GENMIDI instrument %d (%s): a note offset of %d is no whole octave" % (i, ins.name,
                                                                                     ins.note_offset))


def read_licence(path):
    """The licence paragraph of a Debian machine-readable copyright file, as plain lines."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    for start, line in enumerate(lines):
        if line.startswith("License:") and start + 1 < len(lines) and lines[start + 1].startswith(" "):
            text = []
            for body in lines[start + 1:]:
                if not body.startswith(" "):
                    break
                text.append("" if body.strip() == "." else body[1:].rstrip())
            return text
    fail("%s: no licence text" % path)


# Conversion to the driver's 30-byte instruments -------------------------------------------------------------

# The chip's frequency factor of each multiple code, and the first code of each factor.
MULTIPLE_FACTOR = [Fraction(1, 2)] + [Fraction(f) for f in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15)]
FACTOR_CODE = {f: code for code, f in reversed(list(enumerate(MULTIPLE_FACTOR)))}

# The driver's loudness curve (its level 0..63 -> the operator's loudness 0..63).
VOLUME_CURVE = [0, 4, 7, 11, 13, 16, 18, 20, 22, 24, 26, 27, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41,
                42, 43, 44, 44, 45, 46, 47, 47, 48, 49, 49, 50, 51, 51, 52, 53, 53, 54, 54, 55, 55, 56, 56, 57,
                57, 58, 58, 59, 59, 60, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63]

# A drum has no note-off in the driver; after this many units of 63 (about 0.15 s) the driver keys it off,
# as a drum track's note-off would, and the instrument's own release rings it out.
DRUM_DURATION = 2


def velocity_scaled(level):
    """Loudness and velocity sensitivity column for an operator the listener hears. The driver plays it at
    the curve's value of loudness + velocity / 2 * (column + 1) / 32 (scaled by the channel volume), so at
    velocity 127 and full volume the curve gives the bank's level, and softer notes scale it down."""
    want = 63 - level
    best = min(abs(c - want) for c in VOLUME_CURVE)
    target = max(i for i, c in enumerate(VOLUME_CURVE) if abs(c - want) == best)
    column = max([c for c in range(1, 32) if 63 * (c + 1) // 32 <= target], default=0)
    reach = 63 * (column + 1) // 32 if column else 0
    return target - reach, column


def operator_bytes(o, factor, heard):
    """The five bytes of one operator, its frequency multiple scaled by factor."""
    characteristic = o.characteristic
    if factor != 1:
        characteristic = (characteristic & 0xF0) | FACTOR_CODE[MULTIPLE_FACTOR[characteristic & 15] * factor]
    if heard:
        loudness, column = velocity_scaled(o.level)
    else:  # a modulator of FM keeps its level: the driver writes it without the curve or velocity
        loudness, column = 63 - o.level, 0
    return [characteristic, o.key_scale | loudness, ~o.attack_decay & 0xFF, ~o.sustain_release & 0xFF,
            (column << 2) | o.waveform]


def transposition(ins, key, any_ratio):
    """The factor, applied to both frequency multiples, that puts the instrument at its pitch in the driver.
    In GENMIDI an operator of multiple 1 sounds an octave above the played note moved by the note offset
    (most melodic rows carry an offset of -12 over a carrier of multiple 1; the pianos, without offset, have
    multiple 0.5); in the driver it sounds an octave below the played note. So the multiples want 4 times
    2^(semitones / 12), the semitones being the note offset plus, for a drum, its fixed note's distance from
    its key. Melodic rows take whole octaves only (anything else leaves the key); the nearest factor both
    multiples can take wins, the lower on a tie."""
    note = ins.fixed_note if ins.fixed else key
    want = 4 * 2 ** ((note + ins.note_offset - key) / 12.0)
    base = [MULTIPLE_FACTOR[o.characteristic & 15] for o in (ins.mod, ins.car)]
    if any_ratio:
        candidates = {f / b for f in FACTOR_CODE for b in base}
    else:
        candidates = {Fraction(2) ** k for k in range(-5, 6)}
    feasible = sorted(r for r in candidates if all(b * r in FACTOR_CODE for b in base))
    return min(feasible, key=lambda r: abs(math.log2(r / want)))


def convert(ins, key, drum):
    """One GENMIDI instrument as a 30-byte driver instrument (no envelopes)."""
    factor = transposition(ins, key, drum)
    additive = ins.feedback & 1
    row = operator_bytes(ins.mod, factor, additive) + operator_bytes(ins.car, factor, True)
    row.append(ins.feedback & 0x0F)  # bits 4-5 are OPL3 output channels
    return row + [0] * 18 + [DRUM_DURATION if drum else 0]


# The banks ----------------------------------------------------------------------------------------------------

def own_row(text, duration):
    return [int(b, 16) for b in text.split()] + [0] * 18 + [duration]


# The driver's own programs (bytes 0-10, duration).
OWN_PROGRAMS = {
    0: ("C2 C5 2B 99 58 C2 1F 1E C8 7C 0A", 35),
    1: ("22 53 0E 8A 30 14 06 1D 7A 5C 06", 0),
    24: ("02 A3 0D DA 01 C2 35 5D 58 00 06", 24),
    40: ("A2 40 5D BA 3F E2 00 8F D8 79 00", 0),
    56: ("B2 20 AD E9 00 62 05 8F C8 68 0E", 0),
    127: ("00 3F 4C FB 00 00 3F 0A E9 7C 0E", 5),
}

# The keys of the drum rows, in row order (the driver's percussion map).
DRUM_KEYS = list(range(35, 58)) + list(range(60, 70)) + [75, 76, 77, 80, 81, 85]

# The driver's own drums by key.
OWN_DRUMS = {
    35: ("1A 3F 15 05 7C 02 21 2B E4 7C 0E", 6),
    36: ("11 12 04 07 7C 02 23 0B E5 7C 0E", 5),
    37: ("0A 3F 0B 01 7C 1F 1C 46 D0 7C 0E", 1),
    85: ("0A 0E 7F 00 7D 13 20 28 03 7C 06", 0),
}

# Keys whose GENMIDI drum is a silent placeholder take the nearest kind of sound of the same bank: a drum
# key, or ("program", n) for a melodic instrument.
STAND_INS = {
    55: 57,              # splash cymbal: crash cymbal 2
    56: 53,              # cowbell: ride bell
    60: 50, 61: 48,      # bongos: high and high-mid toms
    62: 47, 63: 47, 64: 45,  # congas: low-mid and low toms
    65: 50, 66: 48,      # timbales: high and high-mid toms
    67: ("program", 113), 68: ("program", 113),  # agogos: the agogo
    69: 70,              # cabasa: maracas
}


def genmidi_drum(bank, key):
    source = STAND_INS.get(key, key)
    if isinstance(source, tuple):
        ins, label = bank[source[1]], "program %d" % source[1]
    else:
        ins, label = bank[128 + source - GENMIDI_FIRST_DRUM_KEY], "key %d" % source
    if ins.silent():
        fail("GENMIDI has no sound for drum key %d" % key)
    return ins, (ins.name if source == key else "%s (GENMIDI's %s)" % (ins.name, label))


def gm_bank(bank):
    rows = []
    for prog in range(128):
        if prog in OWN_PROGRAMS:
            rows.append((own_row(*OWN_PROGRAMS[prog]), "the driver's own"))
        else:
            rows.append((convert(bank[prog], 60, False), bank[prog].name))
    return rows


def drum_bank(bank):
    rows = []
    for key in DRUM_KEYS:
        if key in OWN_DRUMS:
            rows.append((own_row(*OWN_DRUMS[key]), "key %d, the driver's own" % key))
        else:
            ins, label = genmidi_drum(bank, key)
            rows.append((convert(ins, key, True), "key %d, %s" % (key, label)))
    return rows


# Output ---------------------------------------------------------------------------------------------------------

def emit_rows(rows, name, out):
    out.append("const byte %s[%d][30] = {" % (name, len(rows)))
    for i, (row, label) in enumerate(rows):
        hexes = ["0x%02X" % b for b in row]
        out.append("\t// %d: %s" % (i, label))
        out.append("\t{" + ", ".join(hexes[:15]) + ",")
        out.append("\t " + ", ".join(hexes[15:]) + "},")
    out.append("};")


def render(bank, licence):
    gm, drums = gm_bank(bank), drum_bank(bank)
    percussion_map = [255] * 128
    for row, key in enumerate(DRUM_KEYS):
        percussion_map[key] = row
    out = ["// The AdLib driver's built-in instruments: the General MIDI bank by program, the drum bank by the",
           "// rows of the percussion map. Written by tools/adlibbank/make_adlib_bank.py; do not edit.",
           "// The rows marked as the driver's own are its designs; all others are converted from the GENMIDI",
           "// bank of Freedoom, whose licence follows.",
           "//"]
    out += [("// " + line).rstrip() for line in licence]
    out += ["", '#include "audio/midi/adlib.h"', "", "// clang-format off", ""]
    emit_rows(gm, "g_gmInstruments", out)
    out.append("")
    emit_rows(drums, "g_gmPercussionInstruments", out)
    out.append("")
    out.append("const byte g_gmPercussionInstrumentMap[128] = {")
    for i in range(0, 128, 16):
        out.append("\t" + ", ".join("%d" % v for v in percussion_map[i:i + 16]) + ",")
    out += ["};", "", "// clang-format on"]
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Writes the AdLib driver's instrument banks.")
    parser.add_argument("--wad", default=DEFAULT_WAD)
    parser.add_argument("--copyright", default=DEFAULT_COPYRIGHT)
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "audio", "midi", "adlib-bank.cpp"))
    args = parser.parse_args()
    bank = parse_genmidi(read_lump(args.wad, b"GENMIDI"))
    text = render(bank, read_licence(args.copyright))
    with open(args.out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
