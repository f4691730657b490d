#!/usr/bin/env python3
"""The handheld has no floating-point unit: every float or double operation in the armel library is a call
into libgcc's software helpers (or into libm). This check disassembles the library and fails when a
function on a per-pixel or per-sample path calls one, unless it is a named exception below. Functions off
those paths that call helpers are listed, without failing.

Usage: check-soft-float.py <arm objdump> <libtavrion.a>
"""

import re
import subprocess
import sys

# Software floating-point helpers of the ARM EABI and of libgcc, and the libm functions.
HELPER = re.compile(
    r"^(__aeabi_[fd]\w+|__aeabi_\w+2[fd]"
    r"|__(add|sub|mul|div|neg)[sd]f3|__fix(uns)?[sd]f[sd]i|__float(un)?[sd]i[sd]f|__extendsfdf2|__truncdfsf2"
    r"|__(eq|ne|lt|le|gt|ge|unord|cmp)[sd]f2"
    r"|(sqrt|cos|sin|tan|atan2?|floor|ceil|pow|exp|log|log10|ldexp|frexp|fmod|round|lround|lrint|rint|trunc"
    r"|fabs|modf)f?)$")

# The per-pixel and per-sample paths, by function name (demangled). Names rather than files, so that code
# moved or added on these paths is covered as long as it keeps the usual names.
HOT_PATHS = [
    ("scalers", r"\b(Normal1o5x|Normal[123]x|AdvMame[234]x|Downscale\w*ByHalf|_?2xSaI|Super2xSaI|SuperEagle"
                r"|TV2x|DotMatrix|HQ[23]x|[Ss]cale[234]x|\w*[Ss]caler\w*)\b"),
    ("stretch", r"(?i)stretch"),
    ("screen update", r"^OSystem_\w+::(\w*[Uu]pdateScreen\w*|copyRectTo\w+|\w*[Bb]lit\w*|\w*[Dd]irty\w*"
                      r"|drawMouse|undrawMouse|update\w+)\("),
    ("palette conversion", r"(?i)palette|\bcrossBlit\b|\bconvert\w*(Row|Pixels|16)"),
    ("mixer and rate converters", r"^Audio::(MixerImpl|Channel)::|RateConverter|\bAudio::makeRateConverter\b"),
    ("ADPCM and PCM decoders", r"^Audio::(\w*_ADPCMStream|ADPCMStream|RawMemoryStream|RawStream|VagStream)\b"
                               r"|^Audio::\(anonymous namespace\)::(convertSamples|toSample)\b"),
    ("JPEG block decode", r"^Graphics::(JPEG|JPEGBitReader|JPEGHuffmanTable)::|^Graphics::jpegInverseDct\b"
                          r"|^Graphics::\(anonymous namespace\)::(transform|pass|columns)<"),
    ("renderer primitives", r"^Graphics::(drawLine|drawThickLine|thickLinePenOffsets|Surface::\w+"
                            r"|VectorRenderer\w*::|\(anonymous namespace\)::plot\w*)"),
]

# Functions of those paths that compute in floating point because their definition does, with the reason.
EXCEPTIONS = [
    (r"^Audio::VagStream::(filterStep|readBuffer)\b|^Audio::\(anonymous namespace\)::toSample\b",
     "the SPU ADPCM filter is defined in double precision; its history keeps the fractions of every step, "
     "which no fixed-point form reproduces sample for sample"),
    (r"^Audio::Tinsel\d?_ADPCMStream::",
     "the Tinsel filter is defined in double precision with factors that are not binary fractions and an "
     "unclipped history; no fixed-point form reproduces it sample for sample"),
]


def functions_calling_helpers(dump):
    """{(object, function): set of helpers} from objdump -d -r -C output."""
    found = {}
    obj = fn = None
    for line in dump.splitlines():
        m = re.match(r"^(\S+\.o):\s+file format", line)
        if m:
            obj, fn = m.group(1), None
            continue
        m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if m:
            fn = m.group(1)
            found.setdefault((obj, fn), set())
            continue
        m = re.search(r"\bR_ARM_\w+\s+(\S+)", line)
        if m and fn and HELPER.match(m.group(1)):
            found[(obj, fn)].add(m.group(1))
    return found


def category(name):
    for what, pattern in HOT_PATHS:
        if re.search(pattern, name):
            return what
    return None


def exception_reason(name):
    for pattern, reason in EXCEPTIONS:
        if re.search(pattern, name):
            return reason
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    objdump, library = sys.argv[1:]
    dump = subprocess.run([objdump, "-d", "-r", "-C", "--no-show-raw-insn", library], check=True,
                          capture_output=True, text=True).stdout
    functions = functions_calling_helpers(dump)

    checked = {}
    failures, excepted, elsewhere = [], [], []
    for (obj, name), helpers in sorted(functions.items()):
        what = category(name)
        if what:
            checked[what] = checked.get(what, 0) + 1
        if not helpers:
            continue
        line = "  %s: %s  [%s]" % (obj, name, " ".join(sorted(helpers)))
        if not what:
            elsewhere.append(line)
        elif exception_reason(name):
            excepted.append("%s\n      (%s: %s)" % (line, what, exception_reason(name)))
        else:
            failures.append("%s  (%s)" % (line, what))

    print("Functions on the per-pixel and per-sample paths:")
    for what, _ in HOT_PATHS:
        print("  %-28s %d" % (what, checked.get(what, 0)))
    if excepted:
        print("Named exceptions that compute in floating point:")
        print("\n".join(excepted))
    if elsewhere:
        print("Off those paths, calling floating-point helpers:")
        print("\n".join(elsewhere))
    # A pattern that matches nothing means the names moved: the check would pass without looking.
    missing = [what for what, _ in HOT_PATHS if not checked.get(what)]
    if missing:
        print("No function matched: %s" % ", ".join(missing))
        return 1
    if failures:
        print("FAILED: per-pixel or per-sample functions calling floating-point helpers:")
        print("\n".join(failures))
        return 1
    print("No per-pixel or per-sample function calls a floating-point helper.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
