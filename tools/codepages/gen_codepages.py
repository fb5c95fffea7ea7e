#!/usr/bin/env python3
"""Writes platform/win32/kernel/codepages.inc: the tables of the ANSI (1252) and OEM (437)
code pages, their best-fit fallbacks, the 1252 case and sort tables and the character
classes of the Basic Multilingual Plane.

Everything comes from Python's own codecs and unicodedata. Run by hand when the rules
change; the output is committed:  python3 tools/codepages/gen_codepages.py
"""
import codecs
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "platform", "win32", "kernel", "codepages.inc")

# The five bytes that 1252 leaves undefined map to the C1 control with the same value.
CP1252_UNDEFINED = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def decode_page(name):
    table = []
    for b in range(256):
        try:
            table.append(ord(codecs.decode(bytes([b]), name)))
        except UnicodeDecodeError:
            assert name == "cp1252" and b in CP1252_UNDEFINED, (name, b)
            table.append(b)
    return table


CP1252 = decode_page("cp1252")
CP437 = decode_page("cp437")


def reverse(table):
    return {u: b for b, u in enumerate(table)}


REV1252 = reverse(CP1252)
REV437 = reverse(CP437)

# Best fit: a character outside the page becomes the look-alike listed below, a box-drawing
# character a line or a cross, and any other the page's form of its base character (its
# compatibility decomposition without combining marks, when that is one character:
# U+0100 becomes A, U+FF01 becomes '!'). Control characters are never the fallback of a
# printable character.
EXTRA_FIT = {
    0x2018: "'", 0x2019: "'", 0x201A: ",", 0x201C: '"', 0x201D: '"', 0x201E: '"',
    0x2013: "-", 0x2014: "-", 0x2010: "-", 0x2011: "-", 0x2212: "-", 0x2026: ".",
    0x2022: ".", 0x2039: "<", 0x203A: ">", 0x00AB: "<", 0x00BB: ">", 0x02C6: "^",
    0x02DC: "~", 0x2032: "'", 0x2033: '"', 0x00A9: "c", 0x00AE: "R", 0x2122: "T",
    0x0110: "D", 0x0111: "d", 0x00D0: "D", 0x00F0: "d", 0x0141: "L", 0x0142: "l",
    0x00D8: "O", 0x00F8: "o", 0x0126: "H", 0x0127: "h", 0x0166: "T", 0x0167: "t",
    0x0131: "i", 0x00A0: " ", 0x00AD: "-", 0x00B4: "'", 0x0060: "`", 0x00A8: '"',
    0x00B8: ",", 0x00AF: "-", 0x00B7: ".", 0x02BC: "'", 0x02C8: "'", 0x0152: "O",
    0x0153: "o", 0x00C6: "A", 0x00E6: "a", 0x00DE: "T", 0x00FE: "t", 0x20AC: "E",
    0x0192: "f", 0x2020: "+", 0x2021: "+", 0x2030: "%", 0x00B9: "1", 0x00B2: "2",
    0x00B3: "3", 0x00BC: "/", 0x00BD: "/", 0x00BE: "/", 0x00A6: "|", 0x00A4: "$",
    0x00A7: "S", 0x00B6: "P", 0x00D7: "x", 0x00F7: "/", 0x00B1: "+", 0x00A2: "c",
    0x00A3: "L", 0x00A5: "Y", 0x00AA: "a", 0x00BA: "o", 0x00B5: "u", 0x00B0: "o",
    0x00A1: "!", 0x00BF: "?",
}


def box_fit(u):
    """Box drawing: lines become '-', '=' or '|', diagonals '/' and '\\', the rest '+'."""
    if not 0x2500 <= u <= 0x257F:
        return None
    name = unicodedata.name(chr(u), "").replace("BOX DRAWINGS ", "")
    if u == 0x2571:
        return "/"
    if u == 0x2572:
        return "\\"
    if " AND " in name or "DIAGONAL" in name:
        return "+"
    if "HORIZONTAL" in name or "LEFT" in name or "RIGHT" in name:
        return "=" if "DOUBLE" in name else "-"
    if "VERTICAL" in name or "UP" in name or "DOWN" in name:
        return "|"
    return "+"


def base_form(u):
    ch = chr(u)
    d = unicodedata.normalize("NFKD", ch)
    d = "".join(c for c in d if not unicodedata.combining(c))
    return d


def best_fit(rev):
    fit = {}
    for u in range(0x80, 0x10000):
        if u in rev or 0xD800 <= u <= 0xDFFF:
            continue
        target = None
        if u in EXTRA_FIT:
            target = EXTRA_FIT[u]
        elif box_fit(u):
            target = box_fit(u)
        else:
            d = base_form(u)
            if len(d) == 1 and d != chr(u):
                target = d
        while target is not None and len(target) == 1 and ord(target) not in rev:
            # The fallback itself may lie outside the page (an 437 miss of a 1252 fallback).
            nxt = EXTRA_FIT.get(ord(target))
            if nxt is None:
                d = base_form(ord(target))
                nxt = d if len(d) == 1 and d != target else None
            target = nxt
        if target is not None and len(target) == 1 and ord(target) in rev:
            b = rev[ord(target)]
            if b >= 0x20 or u < 0x20:
                fit[u] = b
    return fit


FIT1252 = best_fit(REV1252)
FIT437 = best_fit(REV437)


def emit_u16_table(out, name, table):
    out.append("static const char16_t %s[256] = {" % name)
    for i in range(0, 256, 8):
        out.append("  " + ", ".join("0x%04X" % v for v in table[i:i + 8]) + ",")
    out.append("};")


def emit_pairs(out, name, pairs):
    out.append("static const CodePair %s[%d] = {" % (name, len(pairs)))
    line = []
    for u, b in pairs:
        line.append("{0x%04X, 0x%02X}" % (u, b))
        if len(line) == 6:
            out.append("  " + ", ".join(line) + ",")
            line = []
    if line:
        out.append("  " + ", ".join(line) + ",")
    out.append("};")


def main():
    out = []
    out.append("// Generated by tools/codepages/gen_codepages.py; do not edit.")
    out.append("// Included by the kernel's text code inside its own namespace.")
    out.append("")
    emit_u16_table(out, "kCp1252ToUnicode", CP1252)
    emit_u16_table(out, "kCp437ToUnicode", CP437)
    out.append("")
    out.append("// Unicode to byte, sorted by Unicode value: exact mappings, then best fits.")
    emit_pairs(out, "kUnicodeToCp1252", sorted(REV1252.items()))
    emit_pairs(out, "kUnicodeToCp437", sorted(REV437.items()))
    emit_pairs(out, "kBestFitCp1252", sorted(FIT1252.items()))
    emit_pairs(out, "kBestFitCp437", sorted(FIT437.items()))
    out.append("")
    out.append("struct CasePair {")
    out.append("  char16_t from;")
    out.append("  char16_t to;")
    out.append("};")
    out.append("")
    for extra in EXTRA_SECTIONS:
        out.extend(extra())
    text = "\n".join(out) + "\n"
    with open(OUT, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print("wrote", os.path.normpath(OUT), file=sys.stderr)


# ---- Character classes (CT_CTYPE1/2/3) of the Basic Multilingual Plane -------------------
C1_UPPER, C1_LOWER, C1_DIGIT, C1_SPACE, C1_PUNCT = 0x1, 0x2, 0x4, 0x8, 0x10
C1_CNTRL, C1_BLANK, C1_XDIGIT, C1_ALPHA, C1_DEFINED = 0x20, 0x40, 0x80, 0x100, 0x200

BIDI = {"L": 1, "R": 2, "AL": 2, "EN": 3, "ES": 4, "ET": 5, "AN": 6, "CS": 7, "B": 8,
        "S": 9, "WS": 10, "ON": 11, "LRE": 1, "LRO": 1, "RLE": 2, "RLO": 2, "LRI": 11,
        "RLI": 11, "FSI": 11, "PDI": 11, "PDF": 11}

C3_NONSPACING, C3_DIACRITIC, C3_VOWELMARK, C3_SYMBOL = 0x1, 0x2, 0x4, 0x8
C3_KATAKANA, C3_HIRAGANA, C3_HALFWIDTH, C3_FULLWIDTH = 0x10, 0x20, 0x40, 0x80
C3_IDEOGRAPH, C3_KASHIDA, C3_ALPHA = 0x100, 0x200, 0x8000

XDIGITS = set(map(ord, "0123456789ABCDEFabcdef")) | set(range(0xFF10, 0xFF1A)) | \
    set(range(0xFF21, 0xFF27)) | set(range(0xFF41, 0xFF47))


def ctype1(u):
    cat = unicodedata.category(chr(u))
    v = 0
    if u in (0xAA, 0xBA):
        cat = "Ll"  # feminine and masculine ordinals class as lower-case letters
    if cat == "Lu" or cat == "Lt":
        v = C1_ALPHA | C1_UPPER
    elif cat == "Ll":
        v = C1_ALPHA | C1_LOWER
    elif cat in ("Lm", "Lo", "Nl"):
        v = C1_ALPHA
    elif cat == "Nd":
        v = C1_DIGIT
    elif cat == "No":
        v = C1_PUNCT | (C1_DIGIT if unicodedata.digit(chr(u), None) is not None else 0)
    elif cat == "Zs":
        v = C1_SPACE | C1_BLANK
    elif cat in ("Zl", "Zp"):
        v = C1_SPACE
    elif cat == "Cc":
        v = C1_CNTRL
        if 0x09 <= u <= 0x0D or u == 0x85:
            v |= C1_SPACE
        if u == 0x09:
            v |= C1_BLANK
    elif cat == "Cf":
        v = C1_PUNCT if u == 0xAD else C1_CNTRL
    elif cat[0] in "PS":
        v = C1_PUNCT
    if u in XDIGITS:
        v |= C1_XDIGIT
    if cat not in ("Cn", "Cs"):
        v |= C1_DEFINED
    return v


def ctype2(u):
    return BIDI.get(unicodedata.bidirectional(chr(u)), 0)


def ctype3(u):
    ch = chr(u)
    cat = unicodedata.category(ch)
    v = 0
    if cat == "Mn" or cat == "Me":
        v |= C3_NONSPACING
        if unicodedata.combining(ch):
            v |= C3_DIACRITIC
    if cat == "Sk":
        v |= C3_DIACRITIC
    if cat[0] == "S":
        v |= C3_SYMBOL
    if 0x30A0 <= u <= 0x30FF or 0xFF66 <= u <= 0xFF9F:
        v |= C3_KATAKANA
    if 0x3040 <= u <= 0x309F:
        v |= C3_HIRAGANA
    eaw = unicodedata.east_asian_width(ch)
    if eaw == "H":
        v |= C3_HALFWIDTH
    elif eaw in ("F", "W"):
        v |= C3_FULLWIDTH
    if cat == "Lo" and (0x3400 <= u <= 0x4DBF or 0x4E00 <= u <= 0x9FFF or 0xF900 <= u <= 0xFAFF):
        v |= C3_IDEOGRAPH
    if u == 0x0640:
        v |= C3_KASHIDA
    if cat[0] == "L":
        v |= C3_ALPHA
    return v


def classes_section():
    out = ["// Character classes of the BMP as runs: each entry gives the classes from its first",
           "// character up to the next entry's. Bits 0-9 CT_CTYPE1, 12-15 CT_CTYPE2, 16-31 CT_CTYPE3.",
           "struct ClassRun {", "  char16_t first;", "  uint32_t classes;", "};"]
    runs = []
    last = None
    for u in range(0x10000):
        v = ctype1(u) | (ctype2(u) << 12) | (ctype3(u) << 16)
        if v != last:
            runs.append((u, v))
            last = v
    out.append("static const ClassRun kClassRuns[%d] = {" % len(runs))
    line = []
    for u, v in runs:
        line.append("{0x%04X, 0x%X}" % (u, v))
        if len(line) == 6:
            out.append("  " + ", ".join(line) + ",")
            line = []
    if line:
        out.append("  " + ", ".join(line) + ",")
    out.append("};")
    out.append("")
    out.append("// CT_CTYPE1 classes of the 1252 characters.")
    out.append("static const uint16_t kCtype1252[256] = {")
    vals = [ctype1(CP1252[b]) for b in range(256)]
    for i in range(0, 256, 8):
        out.append("  " + ", ".join("0x%03X" % v for v in vals[i:i + 8]) + ",")
    out.append("};")
    out.append("")
    return out


# ---- Case mapping ---------------------------------------------------------------------------
def simple_case(u, upper):
    ch = chr(u)
    m = ch.upper() if upper else ch.lower()
    if len(m) != 1 or 0xD800 <= u <= 0xDFFF:
        return u
    return ord(m)


def case_section():
    out = ["// Case of the 1252 characters: a character whose other case the page lacks",
           "// (sharp s, micro sign) keeps its form."]
    for name, upper in (("kUpper1252", True), ("kLower1252", False)):
        vals = []
        for b in range(256):
            m = simple_case(CP1252[b], upper)
            vals.append(REV1252.get(m, b) if m != CP1252[b] else b)
        out.append("static const unsigned char %s[256] = {" % name)
        for i in range(0, 256, 16):
            out.append("  " + ", ".join("0x%02X" % v for v in vals[i:i + 16]) + ",")
        out.append("};")
    for name, upper in (("kUpperPairs", True), ("kLowerPairs", False)):
        pairs = [(u, simple_case(u, upper)) for u in range(0x80, 0x10000)]
        pairs = [(a, b) for a, b in pairs if a != b and b < 0x10000]
        out.append("static const CasePair %s[%d] = {" % (name, len(pairs)))
        line = []
        for a, b in pairs:
            line.append("{0x%04X, 0x%04X}" % (a, b))
            if len(line) == 6:
                out.append("  " + ", ".join(line) + ",")
                line = []
        if line:
            out.append("  " + ", ".join(line) + ",")
        out.append("};")
    out.append("")
    return out


# ---- Word sort of the 1252 characters ---------------------------------------------------------
# Primary weights: symbols, then digits, then letters. Symbols keep the order of
# SYMBOL_ORDER (ASCII punctuation), then the other symbols of the page by Unicode value,
# then the four comparison signs. A letter's primary weight is its base letter (accents
# stripped; ligatures expand to two letters); the secondary weight tells the accent,
# the tertiary one the case (lower before upper). Controls have no weight at all;
# apostrophe, hyphen and soft hyphen count only after everything else in a word sort.
SYMBOL_ORDER = " !\"#$%&'()*,-./:;?@[\\]^_`{|}~"
MATH_ORDER = "+<=>"
ACCENTS = [0x0301, 0x0300, 0x0306, 0x0302, 0x030C, 0x030A, 0x0308, 0x030B, 0x0303,
           0x0307, 0x0327, 0x0328, 0x0304]
KIND_IGNORE, KIND_SPECIAL, KIND_NORMAL = 0, 1, 2
SPECIAL = (0x27, 0x2D, 0xAD)
# Letters without a decomposition: their base and secondary weight.
LETTER_BASE = {0xDF: ("ss", 0x20), 0xE6: ("ae", 0x20), 0xC6: ("ae", 0x20), 0x153: ("oe", 0x20),
               0x152: ("oe", 0x20), 0xF0: ("d", 0x21), 0xD0: ("d", 0x21), 0xF8: ("o", 0x21),
               0xD8: ("o", 0x21), 0x192: ("f", 0x21), 0xAA: ("a", 0x22), 0xBA: ("o", 0x22)}
EXTRA_LETTERS = [0xFE, 0xB5]   # after z: thorn, micro sign


def sort_section():
    symbols = [ord(c) for c in SYMBOL_ORDER]
    others = sorted(u for u in CP1252 if (unicodedata.category(chr(u))[0] in "PSZ" or
                                          unicodedata.category(chr(u)) in ("Lm", "No")) and
                    unicodedata.digit(chr(u), None) is None and
                    u not in symbols and chr(u) not in MATH_ORDER and u not in (0xA0, 0xAD))
    symbols += others + [ord(c) for c in MATH_ORDER]
    sym_weight = {u: 0x100 + i for i, u in enumerate(symbols)}
    DIGIT0 = 0x300
    LETTER0 = 0x400
    letters = [chr(c) for c in range(ord("a"), ord("z") + 1)]
    letter_weight = {c: LETTER0 + 2 * i for i, c in enumerate(letters)}
    for i, u in enumerate(EXTRA_LETTERS):
        letter_weight[chr(u)] = LETTER0 + 2 * (26 + i)
    rows = []
    for b in range(256):
        u = CP1252[b]
        ch = chr(u)
        cat = unicodedata.category(ch)
        upper = 1 if cat in ("Lu", "Lt") else 0
        kind, primary, secondary, tertiary, expand = KIND_NORMAL, 0, 0, 0, 0
        if cat == "Cc":
            kind = KIND_IGNORE
        elif u in SPECIAL:
            kind = KIND_SPECIAL
            primary = sym_weight[0x2D if u == 0xAD else u]
            secondary = 1 if u == 0xAD else 0
        elif u == 0xA0:
            primary, secondary = sym_weight[0x20], 1
        elif cat == "Nd" or (cat == "No" and unicodedata.digit(ch, None) is not None):
            primary = DIGIT0 + unicodedata.digit(ch)
            secondary = 0 if cat == "Nd" else 0x10
        elif cat[0] == "L" and cat != "Lm":
            if u in LETTER_BASE:
                base, secondary = LETTER_BASE[u]
            elif ch.lower() in letter_weight or ch in letter_weight:
                base, secondary = (ch.lower() if ch.lower() in letter_weight else ch), 0
            else:
                d = unicodedata.normalize("NFD", ch)
                base = d[0].lower()
                marks = [ord(c) for c in d[1:]]
                secondary = 1 + ACCENTS.index(marks[0]) if marks else 0
            primary = letter_weight[base[0]]
            if len(base) == 2:
                expand = letter_weight[base[1]]
            tertiary = upper
        else:
            primary = sym_weight[u]
        rows.append((kind, primary, secondary, tertiary, expand))
    out = ["// Word-sort weights of the 1252 characters: kind (0 no weight, 1 counted last in a",
           "// word sort, 2 normal), primary, secondary (accent), tertiary (case), and the",
           "// primary of a ligature's second letter.",
           "struct SortWeight {", "  uint8_t kind;", "  uint16_t primary;", "  uint8_t secondary;",
           "  uint8_t tertiary;", "  uint16_t expand;", "};",
           "static const SortWeight kSort1252[256] = {"]
    for i in range(0, 256, 4):
        out.append("  " + ", ".join("{%d, 0x%03X, 0x%02X, %d, 0x%03X}" % r for r in rows[i:i + 4]) + ",")
    out.append("};")
    out.append("static const uint16_t kSortFirstDigit = 0x%03X;" % DIGIT0)
    out.append("static const uint16_t kSortFirstLetter = 0x%03X;" % LETTER0)
    out.append("")
    return out


# The other single-byte Windows code pages, by the font character set that uses each. A byte
# a page leaves undefined stands for the control or Latin-1 character of the same value, as
# in 1252.
OTHER_PAGES = [(1250, 238), (1251, 204), (1253, 161), (1254, 162), (1255, 177), (1256, 178), (1257, 186),
               (1258, 163), (874, 222)]


def pages_section():
    out = ["// The upper halves of the other single-byte Windows code pages and the font character",
           "// set that uses each.",
           "struct SingleBytePage {", "  uint16_t page;", "  uint8_t charSet;", "  char16_t high[128];", "};",
           "static const SingleBytePage kSingleBytePages[%d] = {" % len(OTHER_PAGES)]
    for page, charset in OTHER_PAGES:
        high = []
        for b in range(0x80, 0x100):
            try:
                high.append(ord(codecs.decode(bytes([b]), "cp%d" % page)))
            except UnicodeDecodeError:
                high.append(b)
        out.append("  {%d, %d, {" % (page, charset))
        for i in range(0, 128, 8):
            out.append("    " + ", ".join("0x%04X" % v for v in high[i:i + 8]) + ",")
        out.append("  }},")
    out.append("};")
    out.append("")
    return out


EXTRA_SECTIONS = [classes_section, case_section, sort_section, pages_section]

if __name__ == "__main__":
    main()
