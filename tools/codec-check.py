#!/usr/bin/env python3
"""Checks that little-endian numbers in bytes have one codec, vrplat/lebytes.h: no other source
defines a routine that reads a 16-, 32- or 64-bit number from bytes by shifting them together
(Get32(p) { return p[0] | p[1] << 8 ... }) or writes one by shifting it apart. A source that
needs one names the codec's (using vrplat::le::Get32; or vrplat::le::Get32(p)). A reader of both
byte orders (a member that asks which) is not such a routine.

    tools/codec-check.py [ROOT]       checks the C++ files of the tree at ROOT (default: the work
                                      tree): those git tracks and the new ones it does not ignore
    tools/codec-check.py --self-test  checks the check: 0 on clean files, 1 on planted codecs

Answers 0 when nothing is found, 1 (with the places listed) when something is. To quiet a case,
read or write the number with the codec's routine (add one there if it lacks the width)."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

CODEC = "platform/win32/include/vrplat/lebytes.h"
BYTE_POINTER = r"(?:const\s+)?(?:std::)?(?:uint8_t|BYTE|unsigned\s+char|char|void)\s*\*\s*\w+"
# A free routine of one byte pointer (a reader), or of a byte pointer and a number (a writer).
# The routine's name says a number's width or kind (Get32, le16, U16, put32, Word, Dword).
NAME = r"(?i:\w*(?:16|32|64)|word|dword)"
READER = re.compile(r"^\s*(?:(?:inline|static|constexpr)\s+)*[\w:]+\s+" + NAME + r"\s*\(\s*" + BYTE_POINTER +
                    r"\s*\)\s*\{")
WRITER = re.compile(r"^\s*(?:(?:inline|static|constexpr)\s+)*void\s+" + NAME + r"\s*\(\s*" + BYTE_POINTER +
                    r"\s*,\s*(?:const\s+)?[\w:]+\s+\w+\s*\)\s*\{")
INDEXED = re.compile(r"\w+\s*\[\s*(?:[0-7]|i|\w+\s*\+\s*[0-7])\s*\]")
SHIFT = re.compile(r"(<<|>>)\s*\(?\s*(8|16|24|32|8\s*\*\s*\w+)\b")




def codecs(text):
    """Line numbers of the routines in text that are a little-endian codec."""
    lines = text.split("\n")
    found = []
    for n, line in enumerate(lines):
        if not (READER.match(line) or WRITER.match(line)):
            continue
        body = line[line.index("{") + 1:]
        for more in lines[n + 1:n + 4]:
            if body.count("{") < body.count("}") or "}" in body and body.count("{") == body.count("}") - 1:
                break
            body += "\n" + more
        if INDEXED.search(body) and SHIFT.search(body):
            found.append(n + 1)
    return found


def check(root):
    found = []
    for path in checklib.files(root):
        if path == CODEC or not path.endswith((".cpp", ".h", ".hpp", ".inc", ".c")):
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for n in codecs(text):
            found.append(f"{path}:{n}: {text.split(chr(10))[n - 1].strip()[:120]}")
    return checklib.report(found, f"codec check: {len(found)} little-endian codec(s) of their own; use {CODEC}")


def self_test():
    clean = {
        CODEC: "inline std::uint32_t Get32(const void* p) { return 0; }\n",
        "a.cpp": "using vrplat::le::Get32;\nDWORD Size(const BYTE* p) { return Get32(p + 4); }\n"
                 "struct T { DWORD Get16(const BYTE* b) const { return big ? b[0] << 8 | b[1] : b[1] << 8 | b[0]; } };\n"
                 "int Colour(int r, int g) { return r | g << 8; }\n"
                 "void Block(const BYTE* p) { w[0] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16; }\n",
    }
    planted = [
        ("b.cpp", "WORD Le16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }\n"),
        ("c.h", "inline uint32_t Get32(const uint8_t* p) {\n  return uint32_t(p[0]) | uint32_t(p[1]) << 8 |\n"
                "         uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;\n}\n"),
        ("d.cpp", "void put32(std::uint8_t* p, std::uint32_t v) {\n  for (int i = 0; i < 4; ++i) p[i] = "
                  "std::uint8_t(v >> (8 * i));\n}\n"),
    ]
    return checklib.self_test(check, clean, planted, "codec check", "codecs")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
