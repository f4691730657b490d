#!/usr/bin/env python3
"""Generates audio/synth/sid-waves.cpp, the four combined-waveform tables of the SID emulator.

On the 6581 two or three waveforms selected at once do not combine as a clean bitwise AND: the
output transistors of neighbouring bits pull on each other, so a bit sounds only where enough of
its neighbours agree. This script models that with a small resistor-ladder vote: every output bit
n weighs the agreement of the selected waveforms at bit k by DECAY^|n - k|, and sounds when the
vote reaches a threshold. The threshold of each table is chosen so the model comes close to the
number of sounding entries a measured chip shows; the entries whose measured values are known
(the first and last ones of each table, and all of pulse+sawtooth+triangle) are then set to those
values, and the remaining difference in the count is made up at the edges of the sounding groups.

The data is ours: a documented model fitted to a handful of published facts about the chip.
Run from the repository root:  python3 tools/gen_sid_waves.py > audio/synth/sid-waves.cpp
"""

DECAY = 0.5


def bits(v):
    return [(v >> k) & 1 for k in range(12)]


def vote_model(waves, thr):
    """Output bits (12-bit value) for a list of 12-bit waveform values selected together."""
    bw = [bits(w) for w in waves]
    agree = [1.0 if all(b[k] for b in bw) else -1.0 for k in range(12)]
    out = 0
    for n in range(12):
        if agree[n] < 0:
            continue
        d = sum(agree[k] * DECAY ** abs(n - k) for k in range(12))
        if d >= thr:
            out |= 1 << n
    return out >> 4


def saw(i):
    return i


def tri_of_saw(i):
    # Triangle of the accumulator whose sawtooth is i, without ring modulation.
    acc = i << 12
    if acc & 0x800000:
        acc = ~acc
    return (acc >> 11) & 0xFFF


def pulse_on(_i):
    return 0xFFF


def fit(model_values, count, prefix_bound, prefix, forced, span):
    """Applies the known entries and makes the table hold exactly count non-zero entries in span."""
    lo, hi = span
    t = list(model_values)
    for i in range(lo, min(prefix_bound, hi)):
        t[i] = 0
    for i, v in prefix.items():
        t[i] = v
    for i, v in forced.items():
        t[i] = v
    fixed = set(prefix) | set(forced)
    nz = [i for i in range(lo, hi) if t[i]]
    extra = len(nz) - count
    if extra > 0:
        removable = sorted((t[i], -i) for i in nz if i not in fixed and i >= prefix_bound)
        for v, negi in removable[:extra]:
            t[-negi] = 0
    while len([i for i in range(lo, hi) if t[i]]) < count:
        added = False
        for i in range(hi - 1, max(lo, prefix_bound), -1):
            if t[i] and not t[i - 1] and (i - 1) not in fixed and i - 1 >= prefix_bound:
                t[i - 1] = max(1, t[i] // 4)
                added = True
                break
        if not added:
            raise SystemExit("cannot reach the count")
    assert len([i for i in range(lo, hi) if t[i]]) == count
    return t


def tune(fn, span, count):
    best = None
    for step in range(0, 80):
        thr = step * 0.05
        vals = [fn(i, thr) for i in range(4096)]
        n = len([i for i in range(*span) if vals[i]])
        if best is None or abs(n - count) < best[0]:
            best = (abs(n - count), vals)
    return best[1]


def make_st():
    vals = tune(lambda i, thr: vote_model([saw(i & 0x7FF), tri_of_saw(i & 0x7FF)], thr), (0, 2048), 108)
    prefix = {126: 3, 127: 3, 191: 1, 252: 7, 253: 7, 254: 7, 255: 7, 319: 1, 382: 3, 383: 3, 447: 1}
    prefix.update({i: 14 for i in range(504, 508)})
    prefix.update({i: 15 for i in range(508, 512)})
    forced = {i: 127 for i in range(2044, 2048)}
    half = fit(vals[:2048], 108, 512, prefix, forced, (0, 2048))
    return half + half


def make_ps():
    vals = tune(lambda i, thr: vote_model([saw(i), pulse_on(i)], thr + 0.5) if i >= 960 else 0, (0, 4096), 317)
    prefix = {255: 7, 383: 3, 447: 3, 510: 2, 511: 31, 639: 3, 703: 1, 767: 47, 895: 55, 959: 59}
    forced = {i: 127 for i in range(4092, 4096)}
    return fit(vals, 317, 960, prefix, forced, (0, 4096))


def make_pt():
    # Indexed by the triangle value halved: index j stands for triangle 2j.
    vals = tune(lambda j, thr: vote_model([(2 * j) & 0xFFF, pulse_on(j)], thr + 0.5) if j < 2048 else 0,
                (0, 2048), 439)
    prefix = {509: 32, 510: 56, 511: 63}
    forced = {2040: 254}
    forced.update({i: 255 for i in range(2041, 2048)})
    low = fit(vals[:2048], 439, 512, prefix, forced, (0, 2048))
    return low + low


def make_pst():
    known = {1023: 63, 2031: 32, 2039: 48, 2043: 120, 2044: 120, 2045: 126, 2046: 127, 2047: 127}
    t = [0] * 4096
    for i, v in known.items():
        t[i] = v
        t[i + 2048] = v
    return t


def emit(name, t, comment):
    print("// %s" % comment)
    print("const uint32 WaveformGenerator::%s[4096] = {" % name)
    for row in range(0, 4096, 16):
        print("\t" + ", ".join("%d" % v for v in t[row:row + 16]) + ",")
    print("};")
    print()


def main():
    print("// Combined-waveform tables of the 6581, generated by tools/gen_sid_waves.py (a model of the")
    print("// output stage's neighbouring-bit pull fitted to the known entries). Do not edit by hand.")
    print('#include "audio/synth/sid.h"')
    print()
    print("namespace Resid {")
    print()
    print("// clang-format off")
    emit("wave6581__ST", make_st(), "Sawtooth + triangle, by the 12-bit sawtooth value; repeats after 2048.")
    emit("wave6581_P_T", make_pt(), "Pulse + triangle, by the triangle value halved (the upper half mirrors the lower).")
    emit("wave6581_PS_", make_ps(), "Pulse + sawtooth, by the sawtooth value.")
    emit("wave6581_PST", make_pst(), "Pulse + sawtooth + triangle, by the sawtooth value.")
    print("// clang-format on")
    print()
    print("} // End of namespace Resid")


if __name__ == "__main__":
    main()
