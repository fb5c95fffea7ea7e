#!/usr/bin/env python3
"""Checks that the desktop's private messages are named, not numbered: a number of the desktop's
private range (30001 to 30099) may stand only in the protocol header
(platform/deskproto/include/deskproto/messages.h). Anywhere else it is a message sent or answered
by number, or one defined a second time; both drift apart from the header. The round 30000 (a
size, a time-out) is not of the range and passes; documents (Markdown) may cite the numbers.

    tools/protocol-check.py [ROOT]       checks the files git tracks under ROOT (default: the work tree)
    tools/protocol-check.py --self-test  checks the check: 0 on clean files, 1 on planted numbers

Answers 0 when nothing is found, 1 (with the places listed) when something is."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

HEADER = "platform/deskproto/include/deskproto/messages.h"
# A whole decimal number of the range: not part of a longer number, a hexadecimal one or a name.
NUMBER = re.compile(r"(?<![\w.])300(0[1-9]|[1-9][0-9])(?![\w.])")




def check(root):
    found = []
    for path in checklib.files(root):
        if path == HEADER or path == "tools/protocol-check.py" or path.endswith(".md"):
            continue
        try:
            with open(os.path.join(root, path), "rb") as f:
                data = f.read()
        except OSError:
            continue
        if b"\0" in data:
            continue  # images, resource libraries and other binary files
        for n, line in enumerate(data.decode("utf-8", "replace").split("\n"), 1):
            m = NUMBER.search(line)
            if m:
                found.append(f"{path}:{n}: {m.group(0)}: {line.strip()[:120]}")
    return checklib.report(found, f"protocol check: {len(found)} private desktop message number(s) outside {HEADER}; "
                             "use the message's name from there (or add it there)")


def self_test():
    clean = {
        HEADER: "#define WM_DOHELP 30027\n",
        "a.cpp": "SendMessageA(desk, WM_DOHELP, 0, 261);\nBytes data(30000);\nint x = 0x30027;\n"
                 "double d = 1.30027;\nint y = 300270;\n",
        "notes.md": "The help request is message 30027.\n",
    }
    planted = [
        ("b.cpp", "SendMessageA(desk, 30027, 0, 261);\n"),
        ("c.h", "constexpr UINT kDoHelp = 30027;\n"),
        ("d_test.cpp", "  if (message == 30099) return true;\n"),
        ("messages.txt", "30001\tWM_SOMETHING\n"),
    ]
    return checklib.self_test(check, clean, planted, "protocol check", "numbers")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
