#!/usr/bin/env python3
"""Checks that the number families which have names are written by name: a bare number of such
a family drifts apart from the header that defines it. Each family has its header and the
places it is refused:

  transfer file types  BDT_* (coresvc/transinfo.h): no `case 15:` in a switch over a transfer
                       record's FileType or TableType in xferlink, no `fileType == 28`
  message class        kelMsgClass (kelrun/RTL/datum.h): no 136 as the category of a run-time
                       error (kelTFError(136, ...), kelScriptError e{136, ...}, category = 136)
  property keys        kPRid* and PRcomponentCode (objsvc/propids.h, generated): no property
                       page item of layoutrt whose key is a number ({3111, kColor, 0xA0025, ...})
  table view states    TV_MODE_*, TV_EMBEDDED, TV_DISPLAY_*, ... (tablegrid/tgview.h): in tablegrid, no
                       bare mask on a state word of the view (`layoutState |= 2`, `modeFlags & 1`)
  queue-code records   kQc* (printhost/include/printhost/records.h): in a print-server source that
                       reads records (it includes the header or asks a record its Code()), no
                       `case 69:` in a switch over the record code, no `code == 142`, `Code() == 75`

    tools/number-check.py [ROOT]       checks the C++ files git tracks under ROOT (default: the work tree)
    tools/number-check.py --self-test  checks the check: 0 on clean files, 1 on each planted number

Answers 0 when nothing is found, 1 (with the places listed) when something is."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

SOURCES = (".cpp", ".h", ".hpp", ".inc", ".c")
TYPE_FIELD = r"\b(?:FileType|TableType|fileType|destType|sourceType)\b"
TYPE_SWITCH = re.compile(r"\bswitch\s*\(\s*(?:\w+(?:->|\.))?" + TYPE_FIELD + r"\s*\)")
TYPE_COMPARE = re.compile(TYPE_FIELD + r"\s*(?:==|!=|<=|>=|<|>)\s*\d+\b")
CASE_NUMBER = re.compile(r"\bcase\s+\d+\s*:")
MSG_CLASS = [
    re.compile(r"(?:\bkelTF\w+|\bkelWarnCode|->(?:error|warning)|\bkelScriptError(?:\s+\w+)?)\s*[({]\s*136\b"),
    re.compile(r"\bcategory\s*(?:=|==|,)\s*136\b"),
]
VIEW_STATE = re.compile(r"(?<![\w])(?:layoutState|displayFlags|countFlags|textFlags|modeFlags|quietFlags|embedFlags|"
                        r"dragFlags)\s*(?:&=|\|=|&|\||=)\s*~?\(?\s*(?:DWORD\()?(?!0\b)(?:0[xX][0-9A-Fa-f]+|\d+)")
RECORD_SWITCH = re.compile(r"\bswitch\s*\(\s*(?:code|(?:\w+(?:->|\.))?Code\(\))\s*\)")
RECORD_COMPARE = re.compile(r"(?:(?<![\w.>])code\b|\bCode\(\))\s*(?:==|!=|<=|>=|<|>)\s*(?!0\b)(?:0[xX][0-9A-Fa-f]+|\d+)\b")
RECORD_READER = re.compile(r'#include\s+"printhost/records\.h"|\bCode\(\)')
PAGE_ITEM = re.compile(r"^\s*\{\s*\d+\s*,\s*k[A-Z]\w*\s*,\s*(?:0[xX][0-9A-Fa-f]+|\d+)\s*,")


def numbered_cases(lines, switch):
    """Line numbers of the numbered case labels inside the switches that switch matches."""
    found, depth = [], []
    for n, line in enumerate(lines, 1):
        if switch.search(line):
            depth.append(line.count("{") - line.count("}"))
            continue
        if not depth:
            continue
        if CASE_NUMBER.search(line):
            found.append(n)
        depth[-1] += line.count("{") - line.count("}")
        if depth[-1] <= 0 and "}" in line:
            depth.pop()
    return found


def file_types(path, lines):
    if not path.startswith("xferlink/"):
        return []
    found = numbered_cases(lines, TYPE_SWITCH)
    found += [n for n, line in enumerate(lines, 1) if TYPE_COMPARE.search(line)]
    return [(n, "transfer file type by number; use its BDT_ name (coresvc/transinfo.h)") for n in sorted(found)]


def message_class(path, lines):
    if path == "kelrun/include/kelrun/RTL/datum.h":
        return []
    return [(n, "message class 136 by number; use kelMsgClass (kelrun/RTL/datum.h)")
            for n, line in enumerate(lines, 1) if any(rx.search(line) for rx in MSG_CLASS)]


def property_keys(path, lines):
    if not path.startswith("layoutrt/"):
        return []
    return [(n, "property page key by number; use its kPRid name or PRcomponentCode (objsvc/propids.h)")
            for n, line in enumerate(lines, 1) if PAGE_ITEM.search(line)]


def view_states(path, lines):
    if not path.startswith("tablegrid/"):
        return []
    return [(n, "table view state bit by number; use its TV_ name (tablegrid/tgview.h)")
            for n, line in enumerate(lines, 1) if VIEW_STATE.search(line)]


def record_codes(path, lines):
    if not path.startswith("printhost/") or path.endswith("printhost/records.h"):
        return []
    if not any(RECORD_READER.search(line) for line in lines):
        return []
    found = numbered_cases(lines, RECORD_SWITCH)
    found += [n for n, line in enumerate(lines, 1) if RECORD_COMPARE.search(line)]
    return [(n, "queue-code record by number; use its kQc name (printhost/records.h)") for n in sorted(set(found))]


FAMILIES = [file_types, message_class, property_keys, view_states, record_codes]


def check(root):
    found = []
    for path, lines in checklib.sources(root, SOURCES):
        for family in FAMILIES:
            for n, why in family(path, lines):
                found.append(f"{path}:{n}: {why}: {lines[n - 1].strip()[:100]}")
    return checklib.report(found, f"number check: {len(found)} number(s) of a named family; write the name")


def self_test():
    clean = {
        "xferlink/record.cpp": "switch (t->FileType) {\n  case BDT_FIXED: r = 1; break;\n}\n"
                               "switch (rec.type) {\n  case 15: break;\n}\nif (fileType == BDT_TABRILLPRO) x = 2;\n"
                               "if (r.type == 16) return;\n",
        "coresvc/transinfo.h": "enum : LONG { BDT_FIXED = 17 };\n",
        "kelrun/include/kelrun/RTL/datum.h": "constexpr int kelMsgClass = 136;\n",
        "kelrun/RTL/memo.cpp": "kelTFError(kelMsgClass, 34840);\nstd::memcpy(record + 136, &one, 4);\n"
                               "kelScriptError e{kelMsgClass, 34837};\n",
        "layoutrt/design/proppages.cpp": "const PageItem kRow[] = {\n    {3111, kColor, kPRidColor, 0, 0, nullptr},\n"
                                         "    {3122, kThickness, PRcomponentCode(kPRidFrame, kPRidThickness), 0, 0, nullptr},\n"
                                         "};\n",
        "layoutrt/run/calc.cpp": "return op ? 520 : 136;\n",
        "printhost/src/pagepass.cpp": '#include "printhost/records.h"\nswitch (code) {\n  case kQcJobEnd: break;\n}\n'
                                      "if (code == 0 || code > kLastRecordCode) return;\nswitch (angle % 360) {\n  case 90: break;\n}\n"
                                      "if (c.code == 32) return;\n",
        "printhost/src/psfonts.cpp": "if (code == 32) return true;\n",
        "tablegrid/layout.cpp": "v->layoutState |= TV_LAYOUT_CHANGED;\nv->layoutState = 0;\nif (v->dataTextFlags & 4) x = 1;\n"
                                "if (v->modeFlags & (TV_MODE_TABLE_REFRESHING | TV_MODE_TABLE_REFRESH_POSTED)) y = 2;\n",
        "layoutrt/run/reportrun.cpp": "m->layoutState |= 2;\n",
    }
    planted = [
        ("xferlink/sheet.cpp", "switch (t->TableType) {\n  case BDT_FIXED:\n  case 15: break;\n}\n"),
        ("xferlink/excelin.cpp", "if (fileType == 44 && length >= 8) x = 1;\n"),
        ("kelexec/sysprocs.cpp", "  kelTFError(136, 34837);\n"),
        ("layoutrt/script/scriptargs.h", "  kelScriptError e{136, 34832};\n"),
        ("kelrun/sys/settings.cpp", "    h->error(136, 35066, &limit);\n"),
        ("printhost/src/textblock.cpp", '#include "printhost/records.h"\nswitch (code) {\n  case kQcText:\n  case 171: break;\n}\n'),
        ("printhost/src/printout.cpp", "if (r.Code() == 75) return;\n"),
        ("tablegrid/messages.cpp", "    v->layoutState |= 2;\n"),
        ("tablegrid/open.cpp", "  if (!(v->modeFlags & (4 | 8))) return;\n"),
        ("tablegrid/input.cpp", "  v->dragFlags &= ~DWORD(2);\n"),
        ("printhost/src/queuecode.cpp", '#include "printhost/records.h"\nint first = code == 0x83 ? 0 : 2;\n'),
        ("layoutrt/design/pages.cpp", "const PageItem kRow31[] = {\n    {3111, kColor, 0xA0025, 0, 0, nullptr},\n};\n"),
    ]
    return checklib.self_test(check, clean, planted, "number check", "numbers")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
