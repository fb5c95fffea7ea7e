#!/usr/bin/env python3
"""Checks that no hand-written source grows past 1 500 lines and no function past 200: a reader
finds one concern per file and one job per routine. The files and functions already longer are
listed in tools/size-limits.txt with the length they have; they may shrink (the list is then
lowered or the line removed), never grow, and no new one joins them.

A function is a definition that starts at the first column (a signature line, its opening brace
at the end of it or of one of the next lines) and ends at the next closing brace in the first
column; a definition of one line, and the bodies of classes and namespaces, are not functions.
Test sources count like the others.

    tools/size-check.py [ROOT]       checks the C++ files of the tree at ROOT (default: the work
                                     tree): those git tracks and the new ones it does not ignore
    tools/size-check.py --list       prints the lines of the list for the tree as it is
    tools/size-check.py --self-test  checks the check: 0 on clean files, 1 on each planted fault

Answers 0 when nothing is found, 1 (with the places listed) when something is. To quiet a case,
split the file or the function; a listed one that shrank lowers its figure in tools/size-limits.txt
(--list prints the figures as they are)."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

SOURCES = (".cpp", ".h", ".hpp", ".c")
FILE_LIMIT = 1500
FUNCTION_LIMIT = 200
LIMITS = "tools/size-limits.txt"
NOT_A_FUNCTION = re.compile(r"^(?:namespace|class|struct|enum|union|extern|template\s*<.*>\s*$|#|//|/\*|\}|\{)")
SIGNATURE = re.compile(r"^[A-Za-z_~\[][^;{}]*\(")
NAME = re.compile(r"([~\w:]+(?:operator\s*\S+?)?)\s*\(")


def functions(lines):
    """(first line, length, name) of each function in lines."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if NOT_A_FUNCTION.match(line) or not SIGNATURE.match(line):
            i += 1
            continue
        # The opening brace ends the signature line or one of the next few; a statement or a
        # definition of one line ends the search.
        j = i
        while j < len(lines) and j < i + 8:
            text = lines[j].split("//")[0].rstrip()
            if text.endswith("{"):
                break
            if text.endswith(";") or text.endswith("}") or (j > i and not text):
                j = len(lines)
                break
            j += 1
        if j >= len(lines) or j >= i + 8:
            i += 1
            continue
        k = j + 1
        while k < len(lines) and not lines[k].startswith("}"):
            k += 1
        m = NAME.search(line)
        out.append((i + 1, k - i + 1, m.group(1) if m else line.strip()[:40]))
        i = k + 1
    return out


def read_limits(root):
    """{(path, name or ""): lines} from the list; "" names the file itself."""
    limits = {}
    try:
        with open(os.path.join(root, LIMITS), encoding="utf-8") as f:
            for raw in f:
                line = raw.split("#")[0].strip()
                if not line:
                    continue
                parts = line.split()
                path, count = parts[0], int(parts[-1])
                name = " ".join(parts[1:-1])
                limits[(path, name)] = count
    except OSError:
        pass
    return limits


def measure(root):
    """{(path, name or ""): (lines, first line)} for every file and function over its limit."""
    over = {}
    for path, lines in checklib.sources(root, SOURCES):
        if lines and lines[-1] == "":
            lines.pop()
        if len(lines) > FILE_LIMIT:
            over[(path, "")] = (len(lines), 1)
        for first, length, name in functions(lines):
            if length > FUNCTION_LIMIT:
                key = (path, name)
                # Two long overloads of one name: the longer is the one listed.
                if key not in over or over[key][0] < length:
                    over[key] = (length, first)
    return over


def check(root):
    limits = read_limits(root)
    found = []
    for (path, name), (length, first) in sorted(measure(root).items()):
        what = f"function {name}" if name else "file"
        allowed = limits.get((path, name))
        if allowed is None:
            limit = FUNCTION_LIMIT if name else FILE_LIMIT
            found.append(f"{path}:{first}: {what} of {length} lines (over {limit}); split it")
        elif length > allowed:
            found.append(f"{path}:{first}: {what} grew to {length} lines (listed at {allowed} in {LIMITS}); split it")
    return checklib.report(found, f"size check: {len(found)} file(s) or function(s) too long")


def list_limits(root):
    for (path, name), (length, _) in sorted(measure(root).items()):
        print(f"{path} {name} {length}" if name else f"{path} {length}")
    return 0


def self_test():
    body = "  int x = 0;\n" * 205
    short = "  int y = 1;\n" * 150
    clean = {
        "lib/a.cpp": "int Short(int a) {\n" + short + "}\n\nbool One(int k) { return k; }\n"
                     "namespace n {\nstruct S {\n" + body + "};\n}  // namespace n\n",
        "lib/listed.cpp": "int Long(int a,\n         int b) {\n" + body + "}\n",
        "tools/size-limits.txt": "# listed\nlib/listed.cpp Long 208\n",
    }
    planted = [
        ("lib/b.cpp", "void Grown(int a)\n{\n" + body + "}\n"),
        ("lib/listed.cpp", "int Long(int a,\n         int b) {\n" + body + "  int z = 2;\n}\n"),
        ("lib/c.h", "// a long header\n" + "int v;\n" * 1501),
    ]
    return checklib.self_test(check, clean, planted, "size check", "faults")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__,
                  [("--list", "print the lines of the list for the tree as it is", list_limits)])
