#!/usr/bin/env python3
"""Checks that the tracked files speak as the system's own developer: no comment, test, document
or file name refers to the numbered sections of a requirements text, to what such a section says,
or to work items of the tracker (the self-test below plants one of each). The system's own uses
of the words (a status bar's parts, a table named Parts, a path part mask) are left alone.

    tools/word-check.py [ROOT]       checks the files git tracks under ROOT (default: the work tree)
    tools/word-check.py --self-test  checks the check: 0 on clean files, 1 on planted references

Answers 0 when nothing is found, 1 (with the places listed) when something is."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

# A section reference: a numbered section, a section that says or lists something, one named by
# an article or a qualifier in running text, a numbered piece of the requirements.
TEXT = [
    re.compile(r"\bParts?\s+\d+(\.\d+)+\b"),
    re.compile(r"\bParts?('s|s')?\s+(says?|asks?|lists?|gives?|wants?|requires?|describes?|specif\w*)\b"),
    re.compile(r"\b(the|a|this|that|these|those|each|every|its|their|our|filter|later|earlier|other|"
               r"which|whose|per|several|some|both)\s+Parts?('s|s')?(?=[\s.,;:)'])"),
    re.compile(r"\(Parts?\s+of\b"),
    re.compile(r"(?<=[a-z])(The|Per|Each)Parts?(?=[A-Z_(]|\b)"),
    re.compile(r"\bpiece[-_ ]?\d\d\b", re.I),
    re.compile(r"\bthe\s+spec(ification)?\s+(says?|asks?|lists?|gives?|wants?|requires?)\b", re.I),
    re.compile(r"\b(per|in|by)\s+the\s+spec\b", re.I),
    re.compile(r"\bwork\s+items?\b", re.I),
    re.compile(r"\bissues?\s+#?\d+\b", re.I),
]
# File names: a numbered piece or section.
NAME = [re.compile(r"(^|[/_.-])(piece|part)[-_]?\d+([._-]\d+)*([/_.-]|$)", re.I)]




def check(root):
    found = []
    for path in checklib.files(root):
        # The tracker's own files may name work items and sections.
        if path.startswith("issues/"):
            continue
        # This file spells out what it looks for.
        if path == "tools/word-check.py":
            continue
        for rx in NAME:
            if rx.search(path):
                found.append(f"{path}: file name")
        full = os.path.join(root, path)
        try:
            with open(full, "rb") as f:
                data = f.read()
        except OSError:
            continue
        if b"\0" in data:
            continue  # images, resource libraries and other binary files
        for n, line in enumerate(data.decode("utf-8", "replace").split("\n"), 1):
            for rx in TEXT:
                m = rx.search(line)
                if m:
                    found.append(f"{path}:{n}: \"{m.group(0)}\": {line.strip()[:120]}")
                    break
    return checklib.report(found, f"word check: {len(found)} reference(s) to requirement sections or work items; "
                             "say what the code does instead")


def self_test():
    clean = {
        "statusbar.cpp": "// Each part of the bar is drawn in turn.\nstruct Part { int right; };\n"
                         "const Part& p = parts[0];\n",
        "names_test.cpp": 'EXPECT_EQ(Names(), (std::vector<std::string>{"Orders", "Parts"}));\n',
        "pathutil.h": "// Part masks of parsing and merging.\n",
        "README.md": "Path specifications and the format specification language.\n",
    }
    # The planted words are put together here, so that this file does not hold them itself.
    sec, pc = "Pa" + "rt", "pie" + "ce"
    planted = [
        ("a.cpp", f"// As {sec} 10.104 asks, the cursor stays.\n"),
        ("b.h", f"// The filter {sec}s' entry points.\n"),
        ("c_test.cpp", f"  int n = -1;  // when the {sec} says\n"),
        ("d.md", f"Built from {pc}-07.\n"),
        ("e.cpp", "// Left for issue 41.\n"),
        ("f.cpp", "// Fills the items (Part of the window record).\n"),
        ("g_test.cpp", "TEST_F(CompilerTest, MessagesOfThePartsEdgeCases) {}\n"),
        ("part_10_104_test.cpp", "// A test.\n"),
    ]
    return checklib.self_test(check, clean, planted, "word check", "references")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
