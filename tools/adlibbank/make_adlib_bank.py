#!/usr/bin/env python3
"""Writes audio/midi/adlib-bank.cpp: the AdLib driver's General MIDI bank (128 programs) and drum bank
(39 drums), built from our own rules: every General MIDI family of eight programs has a patch shape
(operator envelopes, frequency ratios, brightness, feedback, connection), and the programs of a
family vary it by their place in the family. A few rows are fixed designs kept as they are.

Usage: make_adlib_bank.py [output path]   (default: audio/midi/adlib-bank.cpp beside this tree)
"""
import os
import sys

# One operator: frequency multiple, loudness 0-63, velocity sensitivity 0-31, attack, decay, sustain
# level (0 loud .. 15 quiet), release (chip values, 15 fastest), waveform, hold (sustaining envelope),
# key scale level, tremolo, vibrato, key scale rate.
def op(mult, loud, vel, ar, dr, sl, rr, wave=0, hold=1, ksl=0, trem=0, vib=0, ksr=0):
    return dict(mult=mult, loud=loud, vel=vel, ar=ar, dr=dr, sl=sl, rr=rr, wave=wave, hold=hold, ksl=ksl,
                trem=trem, vib=vib, ksr=ksr)

def op_bytes(o):
    char = (o['trem'] << 7) | (o['vib'] << 6) | (o['hold'] << 5) | (o['ksr'] << 4) | (o['mult'] & 15)
    level = ((o['ksl'] & 3) << 6) | max(0, min(63, o['loud']))
    ad = (~((o['ar'] << 4) | o['dr'])) & 0xFF  # stored complemented
    sr = (~((o['sl'] << 4) | o['rr'])) & 0xFF
    wave = ((max(0, min(31, o['vel'])) << 2) | (o['wave'] & 3)) & 0xFF
    return [char, level, ad, sr, wave]

def patch(mod, car, fb, conn, duration=0):
    return op_bytes(mod) + op_bytes(car) + [((fb & 7) << 1) | (conn & 1)] + [0] * 18 + [duration]

def vary(o, **kw):
    d = dict(o)
    d.update(kw)
    return d

# Family shapes: (modulator, carrier, feedback, connection). Index i (0-7) of the program in the family
# shifts the brightness and the ratios through the functions below.
def family(fam, i):
    if fam == 0:   # pianos: struck, decaying, brighter towards the electric pianos
        m = op(1 + (i in (4, 5)) * 0, 30 + 3 * i, 10, 15, 4, 6, 6, ksl=1)
        c = op(1, 26, 24, 15, 2 + (i >= 6), 5, 6, hold=0, ksl=1)
        if i in (6, 7):  # harpsichord, clavinet: thin and plucked
            m = vary(m, mult=4 if i == 6 else 6, loud=38, dr=6)
            c = vary(c, dr=5, sl=8)
        return m, c, 4 + (i & 1), 0
    if fam == 1:   # chromatic percussion: bell-like, inharmonic ratios, decaying
        ratios = [(3, 1), (5, 1), (4, 1), (7, 2), (1, 1), (2, 1), (11, 2), (3, 2)]
        mm, cm = ratios[i]
        m = op(mm, 32, 12, 15, 5, 7, 5)
        c = op(cm, 26, 24, 15, 3 + (i & 1), 6, 5, hold=0)
        return m, c, 2, 0
    if fam == 2:   # organs: sustained, additive, no velocity on the drawbars
        m = op(1 if i < 5 else 2, 36 + i, 4, 14, 0, 0, 8, wave=1 if i < 3 else 0, vib=i in (0, 4))
        c = op(2 if i < 5 else 1, 30, 20, 15, 0, 0, 8, trem=i == 2)
        return m, c, 0 if i < 4 else 3, 1
    if fam == 3:   # guitars: plucked, decaying; distorted ones with strong feedback
        m = op(1 if i < 3 else 3, 30 + 2 * i, 10, 15, 3, 5, 5)
        c = op(1, 26, 24, 15, 2, 6, 5, hold=i >= 5)
        fb = 6 + (i >= 5) if i >= 5 else 3
        return m, c, fb, 0
    if fam == 4:   # basses: deep, short attack; fingered and picked decay, synth basses hold
        m = op(1 if i != 2 else 2, 34 + 2 * i, 12, 15, 4, 4, 7)
        c = op(1 if i < 4 else 2, 30, 22, 15, 2, 3, 7, hold=i >= 4)
        c = vary(c, mult=0 if i in (0, 1) else c['mult'])
        return m, c, 4 + (i & 1), 0
    if fam == 5:   # strings: slow attack, held, vibrato
        m = op(1, 30 + i, 8, 7 - (i >= 4) * 2, 2, 2, 5, vib=1)
        c = op(1, 28, 20, 6 - (i >= 4) * 2, 1, 1, 5, vib=1)
        if i in (5, 6):  # pizzicato, harp: plucked
            m, c = vary(m, ar=15, dr=5, hold=0), vary(c, ar=15, dr=4, sl=6, hold=0)
        if i == 7:  # timpani
            m, c = vary(m, ar=15, dr=6, mult=1), vary(c, ar=15, dr=5, mult=0, hold=0)
        return m, c, 3, 0
    if fam == 6:   # ensembles: soft strings and choirs, additive voices for the choirs
        m = op(1 if i < 4 else 2, 28 + i, 8, 6, 1, 2, 5, vib=1, trem=i >= 4)
        c = op(1, 28, 20, 6, 1, 2, 5, vib=1)
        if i == 7:  # orchestra hit
            m, c = vary(m, ar=15, dr=5, loud=44), vary(c, ar=15, dr=4, hold=0)
        return m, c, 2 + (i & 1), 1 if 4 <= i <= 6 else 0
    if fam == 7:   # brass: bright, fast-ish attack, brightness swells
        m = op(1, 38 + i, 16, 11, 2, 2, 6, vib=i >= 4)
        c = op(1, 30, 22, 12, 1, 1, 6)
        return m, c, 6 + (i & 1), 0
    if fam == 8:   # reeds: hollow, odd ratios for the clarinet-like ones
        m = op(2 if i < 4 else 3, 34 + i, 12, 12, 1, 2, 6, wave=1 if i >= 6 else 0)
        c = op(1, 30, 22, 13, 1, 1, 6, vib=1)
        return m, c, 5, 0
    if fam == 9:   # pipes: pure, breathy, little modulation
        m = op(1 if i < 4 else 2, 16 + i * 2, 6, 10, 1, 2, 6, vib=1)
        c = op(1 if i != 1 else 2, 32, 22, 11, 1, 1, 6, vib=1)
        return m, c, 1, 0
    if fam == 10:  # synth leads: bright, held, waveforms of the chip
        m = op(1 + (i & 1), 38 + i, 10, 15, 1, 1, 5, wave=i & 3)
        c = op(1, 32, 22, 15, 1, 0, 5, wave=(i >> 1) & 1)
        return m, c, 5 + (i & 1) + (i >= 4), 0
    if fam == 11:  # synth pads: slow, wide, tremolo and vibrato
        m = op(1 + (i % 3), 26 + i, 8, 5, 1, 2, 3, trem=1, vib=1)
        c = op(1, 28, 20, 4 + (i & 1), 1, 1, 3, vib=1)
        return m, c, 3, 1 if i in (1, 4) else 0
    if fam == 12:  # synth effects: odd ratios, some decaying
        m = op(3 + i, 30 + i, 10, 10 + (i & 3), 2, 3, 4, trem=i & 1, vib=1)
        c = op(1 + (i & 1), 28, 20, 9 + (i & 3), 2, 3, 4, hold=i < 4)
        return m, c, 4 + (i % 3), 0
    if fam == 13:  # ethnic: plucked strings first, then bagpipe, fiddle, shanai
        m = op(2 + (i & 1), 32 + i, 10, 15, 4, 6, 5)
        c = op(1, 26, 24, 15, 3, 6, 5, hold=0)
        if i in (6, 7):  # fiddle, shanai: bowed and blown
            m, c = vary(m, ar=10, dr=1, hold=1, vib=1), vary(c, ar=11, dr=1, hold=1, vib=1)
        if i == 5:  # bagpipe
            m, c = vary(m, ar=13, dr=0, sl=0, hold=1), vary(c, ar=14, dr=0, sl=0, hold=1)
        return m, c, 4 + (i & 1), 0
    if fam == 14:  # percussive: short, noisy through feedback
        m = op(1 + 2 * (i & 3), 36 + i, 14, 15, 6 + (i & 1), 8, 6)
        c = op(1 if i != 7 else 0, 28, 24, 15, 5 + (i & 1), 8, 6, hold=0)
        if i == 7:  # reverse cymbal: swells
            m, c = vary(m, ar=5, mult=15), vary(c, ar=4, hold=1)
        return m, c, 7 if i >= 3 else 5, 0
    # fam 15, sound effects: noisy feedback, extreme ratios
    m = op(15 - i, 40 + i, 10, 12 + (i & 3), 3, 4, 4, vib=1)
    c = op(1 + (i & 3), 30, 20, 12, 2, 3, 4, hold=i not in (0, 4, 6))
    return m, c, 7, 0

# Programs with a note duration (percussive sounds that end by themselves), in units of 63 steps.
DURATIONS = {6: 20, 7: 16, 8: 28, 9: 24, 10: 22, 11: 30, 12: 18, 13: 20, 14: 40, 15: 14,
             25: 26, 26: 22, 27: 18, 28: 10, 45: 8, 46: 30, 47: 22, 55: 12, 104: 30, 105: 20,
             106: 18, 107: 26, 108: 16, 112: 28, 113: 10, 114: 16, 115: 6, 116: 14, 117: 12,
             118: 10, 119: 40, 120: 4, 124: 24, 126: 40}

# Fixed designs (bytes 0-10, duration).
FIXED = {
    0: ("C2 C5 2B 99 58 C2 1F 1E C8 7C 0A", 35),
    1: ("22 53 0E 8A 30 14 06 1D 7A 5C 06", 0),
    24: ("02 A3 0D DA 01 C2 35 5D 58 00 06", 24),
    40: ("A2 40 5D BA 3F E2 00 8F D8 79 00", 0),
    56: ("B2 20 AD E9 00 62 05 8F C8 68 0E", 0),
    127: ("00 3F 4C FB 00 00 3F 0A E9 7C 0E", 5),
}

def gm_bank():
    rows = []
    for prog in range(128):
        if prog in FIXED:
            text, dur = FIXED[prog]
            rows.append([int(b, 16) for b in text.split()] + [0] * 18 + [dur])
            continue
        m, c, fb, conn = family(prog // 8, prog % 8)
        rows.append(patch(m, c, fb, conn, DURATIONS.get(prog, 0)))
    return rows

# Drums: keys 35-57, 60-69, 75-77, 80, 81, 85 in this order (the rows of the percussion map).
DRUM_KEYS = list(range(35, 58)) + list(range(60, 70)) + [75, 76, 77, 80, 81, 85]

FIXED_DRUMS = {
    35: ("1A 3F 15 05 7C 02 21 2B E4 7C 0E", 6),
    36: ("11 12 04 07 7C 02 23 0B E5 7C 0E", 5),
    37: ("0A 3F 0B 01 7C 1F 1C 46 D0 7C 0E", 1),
    85: ("0A 0E 7F 00 7D 13 20 28 03 7C 06", 0),
}

# Drum kinds by key: a shape of (modulator, carrier, feedback, duration).
def drum(key):
    kick = key in (35, 36)
    snare = key in (38, 40, 37, 39)
    tom = key in (41, 43, 45, 47, 48, 50)
    hat = key in (42, 44, 46)
    cymbal = key in (49, 51, 52, 53, 55, 57, 59)
    if kick:
        return op(0, 40, 16, 15, 8, 9, 8, hold=0), op(0, 34, 31, 15, 6, 8, 8, hold=0), 6, 6
    if snare:
        return op(15, 44, 16, 15, 8, 9, 8, hold=0), op(2, 32, 31, 15, 7, 8, 8, hold=0), 7, 3
    if tom:
        low = (key - 41) // 2
        return (op(1, 34, 12, 15, 7, 8, 8, hold=0), op(1 if low < 3 else 2, 32, 31, 15, 6, 8, 8, hold=0),
                4, 8 - low // 2)
    if hat:
        open_hat = key == 46
        return (op(15, 46, 16, 15, 9 - 4 * open_hat, 9, 9, hold=0),
                op(13, 30, 31, 15, 9 - 4 * open_hat, 9, 9, hold=0), 7, 8 if open_hat else 2)
    if cymbal:
        return op(14, 46, 16, 15, 3, 7, 5, hold=0), op(11, 30, 31, 15, 3, 7, 5, hold=0), 7, 0 if key == 49 else 20
    # hand percussion, bells, woodblocks, shakers: short, pitched by ratio
    r = 1 + (key % 5)
    return op(r, 36, 14, 15, 8, 9, 8, hold=0), op(1 + (key % 3), 30, 31, 15, 7, 9, 8, hold=0), key % 7, 3

def drum_bank():
    rows = []
    for key in DRUM_KEYS:
        if key in FIXED_DRUMS:
            text, dur = FIXED_DRUMS[key]
            rows.append([int(b, 16) for b in text.split()] + [0] * 18 + [dur])
            continue
        m, c, fb, dur = drum(key)
        rows.append(patch(m, c, fb, 0, dur))
    return rows

def emit(rows, name, count, out):
    out.append("const byte %s[%d][30] = {" % (name, count))
    for i, r in enumerate(rows):
        out.append("    {" + ", ".join("0x%02X" % b for b in r) + "}, // %d" % i)
    out.append("};")

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "audio", "midi", "adlib-bank.cpp")
    gm, drums = gm_bank(), drum_bank()
    assert len(gm) == 128 and len(drums) == 39 and len(DRUM_KEYS) == 39
    pmap = [255] * 128
    for row, key in enumerate(DRUM_KEYS):
        pmap[key] = row
    out = ["// The AdLib driver's built-in instruments: the General MIDI bank by program, the drum bank by the",
           "// rows of the percussion map. Written by tools/adlibbank/make_adlib_bank.py; do not edit.",
           '#include "audio/midi/adlib.h"', ""]
    emit(gm, "g_gmInstruments", 128, out)
    out.append("")
    emit(drums, "g_gmPercussionInstruments", 39, out)
    out.append("")
    out.append("const byte g_gmPercussionInstrumentMap[128] = {")
    for i in range(0, 128, 16):
        out.append("    " + ", ".join("%d" % v for v in pmap[i:i + 16]) + ",")
    out.append("};")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")

if __name__ == "__main__":
    main()
