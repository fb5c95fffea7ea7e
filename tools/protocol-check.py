#!/usr/bin/env python3
"""Checks that the desktop's messages are named, not numbered. A number of the desktop's private
range (30001 to 30099, 0x7531 to 0x7593, with digit separators or a suffix as 30'012 or 30012u,
or counted from WM_USER as WM_USER + 28988) may stand only in the protocol header
(platform/deskproto/include/deskproto/messages.h); anywhere else it is a message sent or answered
by number, or one defined a second time, and both drift apart from the header. The round 30000
(a size, a time-out) is not of the range and passes; documents (Markdown) may cite the numbers.
A message that has a name in the protocol header or among the table view's messages
(tablegrid/include/tablegrid/tablegrid.h, `TVM_*`) is not sent by its number, decimal or
hexadecimal: no `SendMessageA(view, 1424, ...)`, `PostMessage(0x590, ...)` or
`SendDlgItemMessageA(d, 101, 1431, ...)`.

    tools/protocol-check.py [ROOT]       checks the files of the tree at ROOT (default: the work tree):
                                         those git tracks and the new ones it does not ignore
    tools/protocol-check.py --self-test  checks the check: 0 on clean files, 1 on planted numbers

Answers 0 when nothing is found, 1 (with the places listed) when something is. To quiet a case,
write the message's name from its header (or add the name there); a number of the range that is
no message is written another way (30000 + 5, a named constant of the header's). A hexadecimal number inside a string literal is
text (a message trace's "WM_UNKNOWN=0x7540") and passes."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

HEADER = "platform/deskproto/include/deskproto/messages.h"
VIEW_HEADER = "tablegrid/include/tablegrid/tablegrid.h"
# A whole number that may be of the range, decimal or hexadecimal, with digit separators and a
# suffix (30'012, 30012u, 0x753CUL): not part of a longer number or a name. Its value decides.
# (What precedes it is looked at by hand: a look behind at every place of every file is slow.)
NUMBER = re.compile(r"(?:0[xX](?:0'?)*7'?5(?:'?[0-9A-Fa-f]){2}|3'?0'?0(?:'?\d){2})(?:[uU][lL]{0,2}|[lL]{1,2}[uU]?)?"
                    r"(?![\w.'])")
FIRST, LAST = 30001, 30099
# A number counted from WM_USER (1024): WM_USER + 28988 is 30012.
USER = re.compile(r"WM_USER\s*\+\s*(0[xX][0-9A-Fa-f]+(?:'[0-9A-Fa-f]+)*|\d+(?:'\d+)*)(?:[uU][lL]{0,2}|[lL]{1,2}[uU]?)?"
                  r"(?![\w.'])")
WM_USER = 0x400
DEFINE = re.compile(r"^#define\s+(WM_\w+)\s+(0[xX][0-9A-Fa-f]+|\d+)\b", re.M)
VIEW_ENUM = re.compile(r"enum\s+TableViewMessage\b[^{]*\{(.*?)\};", re.S)
VIEW_NAME = re.compile(r"\b(TVM_\w+)\s*=\s*(0[xX][0-9A-Fa-f]+|\d+)\b")
# A call that sends or posts a message, and the place of the message among its arguments when
# called as the free function (the member of a window object has one argument fewer, the window).
SENDS = {"SendMessage": 1, "PostMessage": 1, "SendNotifyMessage": 1, "SendMessageTimeout": 1,
         "PostThreadMessage": 1, "SendDlgItemMessage": 2}
SEND = re.compile(r"(" + "|".join(SENDS) + r")[AW]?\s*\(")
FREE_ARGS = {"SendMessage": 4, "PostMessage": 4, "SendNotifyMessage": 4, "SendMessageTimeout": 7,
             "PostThreadMessage": 4, "SendDlgItemMessage": 5}
LITERAL = re.compile(r"^(0[xX][0-9A-Fa-f]+(?:'[0-9A-Fa-f]+)*|\d+(?:'\d+)*)[uUlL]*$")


def number_value(literal):
    """The value of a whole number as written (decimal, hexadecimal or octal), its digit separators
    and suffix left out."""
    digits = literal.replace("'", "").rstrip("uUlL")
    if digits[:2].lower() == "0x":
        return int(digits, 16)
    return int(digits, 8) if len(digits) > 1 and digits[0] == "0" else int(digits)


def named_messages(root):
    """The message numbers that have a name: number -> name."""
    names = {}
    for path, pick in ((HEADER, lambda t: DEFINE.findall(t)),
                       (VIEW_HEADER, lambda t: [p for body in VIEW_ENUM.findall(t) for p in VIEW_NAME.findall(body)])):
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for name, value in pick(text):
            names.setdefault(int(value, 0), name)
    return names


def in_text(line, start, number):
    """Whether a hexadecimal number at start of line stands inside a string literal (a message
    trace's text, as "WM_UNKNOWN=0x7540"): text, not a number of the code."""
    return number[:2].lower() == "0x" and line.count('"', 0, start) % 2 == 1


def arguments(text, at):
    """The arguments of the call whose opening parenthesis is at text[at - 1], as written (at
    most 600 characters on)."""
    args, depth, start = [], 0, at
    for i in range(at, min(len(text), at + 600)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append(text[start:i])
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i])
            start = i + 1
    return args


def sent_by_number(text, names):
    """(offset, number, name) of each named message sent or posted by its number in text."""
    found = []
    for m in SEND.finditer(text):
        before = text[max(0, m.start() - 2):m.start()]
        if before[-1:].isalnum() or before[-1:] == "_":
            continue
        member = before == "->" or before[-1:] == "." and before != "::"
        args = arguments(text, m.end())
        kind = m.group(1)
        place = SENDS[kind] if len(args) >= FREE_ARGS[kind] and not member else SENDS[kind] - 1
        if place >= len(args):
            continue
        literal = LITERAL.match(args[place].strip())
        if literal and number_value(literal.group(1)) in names:
            found.append((m.start(), literal.group(1), names[number_value(literal.group(1))]))
    return found


def findings(root):
    """The places of the tree at root where a desktop message stands as a number: one for each
    line."""
    found = []
    names = named_messages(root)
    for path in checklib.files(root):
        if path in (HEADER, VIEW_HEADER) or path == "tools/protocol-check.py" or path.endswith(".md"):
            continue
        try:
            with open(os.path.join(root, path), "rb") as f:
                data = f.read()
        except OSError:
            continue
        if b"\0" in data:
            continue  # images, resource libraries and other binary files
        text = data.decode("utf-8", "replace")
        lines = text.split("\n")
        # One finding for each line, however many numbers or rules it meets.
        listed = {}
        for rx, offset in ((NUMBER, 0), (USER, WM_USER)):
            for hit in rx.finditer(text):
                number = hit.group(1) if rx is USER else hit.group(0)
                if not FIRST <= number_value(number) + offset <= LAST:
                    continue
                before = text[hit.start() - 1:hit.start()]
                if before and (before.isalnum() or before in "_.'"):
                    continue
                n = text.count("\n", 0, hit.start()) + 1
                start = hit.start() - (text.rfind("\n", 0, hit.start()) + 1)
                if n in listed or in_text(lines[n - 1], start, number):
                    continue
                name = names.get(number_value(number) + offset)
                listed[n] = hit.group(0) + (f" is {name}" if name else "")
        if path.endswith((".cpp", ".h", ".hpp", ".inc", ".c")) and "Message" in text:
            for offset, number, name in sent_by_number(text, names):
                n = text.count("\n", 0, offset) + 1
                listed[n] = f"{number} is {name}"
        for n, what in sorted(listed.items()):
            found.append(f"{path}:{n}: {what}: {lines[n - 1].strip()[:120]}")
    return found


def check(root):
    found = findings(root)
    return checklib.report(found, f"protocol check: {len(found)} desktop message number(s) outside their headers; "
                             f"use the message's name from {HEADER} or {VIEW_HEADER} (or add it there)")


def self_test():
    clean = {
        HEADER: "#define WM_DOHELP 30027\n#define WM_RUNIDLE 30934\n#define DESKINFO_SESSION 2\n",
        VIEW_HEADER: "enum : WORD {\n  TV_MODE_EDIT = 1424,\n};\nenum TableViewMessage : UINT {\n"
                     "  TVM_COPY_FIELD_TEXT = 1424,\n  TVM_FIELD_TEXT_LENGTH = 0x597,\n};\n",
        "a.cpp": "SendMessageA(desk, WM_DOHELP, 0, 261);\nBytes data(30000);\nint x = 0x30027;\n"
                 "double d = 1.30027;\nint y = 300270;\nint z = 0x75310;\n"
                 "SendMessageA(view, TVM_COPY_FIELD_TEXT, 1424, 0);\n"
                 "SendDlgItemMessageA(d, 1424, LB_SETCURSEL, 0, 0);\n"
                 "SendMessageA(view, 1428, 0, 0);  // no name: left to the number check's families\n"
                 "w->SendMessage(WM_COMMAND, 1431, 0);\nint mode = 1424;\n"
                 'EXPECT_STREQ("WM_UNKNOWN=0x7541", TraceFindName(WM_GETDESKINFOLEN, 0));\n',
        "notes.md": "The help request is message 30027; the copy 1424.\n",
        "b_test.cpp": "EXPECT_EQ(cache.Bytes(), 30000u + 10u);\nint s = 30'000;\nint t = 300'100;\n"
                      "case WM_USER + 7: break;\nconst UINT kRightClick = WM_USER + 0x310;\nchar c = '3';\n"
                      "long n = 030012;\n",
    }
    planted = [
        ("b.cpp", "SendMessageA(desk, 30027, 0, 261);\n"),
        ("c.h", "constexpr UINT kDoHelp = 30027;\n"),
        ("d_test.cpp", "  if (message == 30099) return true;\n"),
        ("messages.txt", "30001\tWM_SOMETHING\n"),
        ("e.cpp", "  PostMessageA(frame, 0x751B + 0x10, 0, 0);\n  if (m == 0x7593) return;\n"),
        ("f.cpp", "const LRESULT n = SendMessageA(view, 1431, 0, 0);\n"),
        ("g.cpp", "SendMessageA(view,\n             0x590, sizeof buffer - 1, reinterpret_cast<LPARAM>(buffer));\n"),
        ("h.cpp", "  m_view->SendMessage(1424, 0, LPARAM(text));\n"),
        ("i.cpp", "SendDlgItemMessageA(page, 101, 1431u, 0, 0);\n"),
        ("j.cpp", "::PostMessageW(desk, 30934, 0, 0);\n"),
        ("k.cpp", "  case 30012u:\n"),
        ("l.cpp", "constexpr UINT kHelp = 30'012;\n"),
        ("m.cpp", "if (m == 0x753'CUL) return;\n"),
        ("n.cpp", "  case WM_USER + 28988:\n"),
        ("o.cpp", "PostMessageA(desk, WM_USER + 0x713C, 0, 0);\n"),
        ("p.cpp", "SendMessageA(view, 1'431u, 0, 0);\n"),
    ]
    failures = checklib.self_test(check, clean, planted, "protocol check", "numbers")
    # One finding for each place, however many rules or numbers it meets: five places here.
    places = ("SendMessageA(desk, 30027, 0, 261);\nPostMessageA(desk, 30027u, 0, 0);\n"
              "case WM_USER + 28988: case 30012:\nint a = 30099;\nSendMessageA(view, 1424, 0, 0);\n")
    count = checklib.run_in_scratch(lambda d: len(findings(d)), {**clean, "q.cpp": places})
    if count != 5:
        print(f"protocol check self-test: {count} findings for 5 places", file=sys.stderr)
        return 1
    return failures


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
