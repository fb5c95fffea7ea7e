#!/usr/bin/env python3
"""Checks that the number families which have names are written by name: a bare number of such
a family drifts apart from the header that defines it. Each family has its header and the
places it is refused (a mask is refused with the number on either side: `0x40 & app->flags`
too):

  transfer file types  BDT_* (coresvc/transinfo.h): no `case 15:` in a switch over a transfer
                       record's FileType or TableType in xferlink, no `fileType == 28`
  message class        kelMsgClass (kelrun/RTL/datum.h): no 136 as the category of a run-time
                       error (kelTFError(136, ...), kelScriptError e{136, ...}, category = 136)
  property keys        kPRid* and PRcomponentCode (objsvc/propids.h, generated): no property
                       page item of layoutrt whose key is a number ({3111, kColor, 0xA0025, ...})
  table view states    TV_MODE_*, TV_EMBEDDED, TV_DISPLAY_*, ... (tablegrid/tgview.h): in tablegrid, no
                       bare mask on a state word of the view (`layoutState |= 2`, `modeFlags & 1`)
  placed-object states kUIC* scroll flags (objsvc/objsvc.h), kFO* option, selection and layout bits
                       (layoutrt/layoutrt.h, layoutrt/shapes.h): in layoutrt outside its tests, no bare
                       mask on an object's scrollFlags, formFlags, selectState, layoutFlags or
                       pageState, nor on a document's managerFlags (`c->scrollFlags & 0x80`,
                       `p->formFlags |= 0x2000`; kFMMgr* and kFPCurrentPage in layoutrt/layoutrt.h)
  application modes    kAppMode*, kCustomize* (deskrun/appmodes.h): in the desktop outside its tests, no
                       application mode by number (`mode == 7000`, `in(c.mode, {7004, 7104})`,
                       `case 12000:` in a switch over the mode)
  desktop commands     DESKCMD_* (platform/deskproto/include/deskproto/commands.h): in the desktop outside
                       its tests, no command that has a name there written as its number (`id == 30807`,
                       `case 30951:` in a switch over the command, `in(id, {7851, 7852})`)
  application record   APF_*, APR_*, APO_* (coresvc/appinfo.h): anywhere, tests too, no bare mask on the
                       application record's flags, runFlags or desktopOptions (`app->flags |= 0x10`,
                       `AppGetInfo()->flags & 0x1`, `app->desktopOptions &= ~0x200u`)
  queue-code records   kQc* (printhost/include/printhost/records.h): in a print-server source that
                       reads records (it includes the header or asks a record its Code()), no
                       `case 69:` in a switch over the record code, no `code == 142`, `Code() == 75`

    tools/number-check.py [ROOT]       checks the C++ files of the tree at ROOT (default: the work
                                       tree): those git tracks and the new ones it does not ignore
    tools/number-check.py --self-test  checks the check: 0 on clean files, 1 on each planted number

Answers 0 when nothing is found, 1 (with the places listed) when something is. To quiet a case,
write the name from the family's header (add the name there when the number has none)."""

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
PLACED_STATE = re.compile(r"(?:->|\.)\s*(?:scrollFlags|formFlags|selectState|layoutFlags|pageState|managerFlags)\s*(?:&=|\|=|\^=|&|\||==|!=|=)\s*"
                          r"~?\(?\s*(?:DWORD\(|std::uint32_t\()?(?!0\b)(?:0[xX][0-9A-Fa-f]+|\d+)")
MODE_WORD = r"(?:\b(?:mode|m|applicationMode)|\.mode)"
MODE_COMPARE = re.compile(MODE_WORD + r"\s*(?:==|!=)\s*\d{4,5}\b|\bin\(\s*(?:c\.)?(?:mode|m)\s*,\s*\{[^}]*\b\d{4,5}\b"
                          r"|\bapplicationMode\s*=\s*[^;]*\b\d{4,5}\b")
MODE_CASE = re.compile(r"\bcase\s+\d{4,5}\s*:")
MODE_SWITCH = re.compile(r"\bswitch\s*\(\s*(?:\w+\.)?(?:mode|applicationMode)\s*\)")
COMMANDS_HEADER = "platform/deskproto/include/deskproto/commands.h"
COMMAND_DEFINE = re.compile(r"^#define\s+DESKCMD_\w+\s+(\d+)\b", re.M)
COMMAND_WORD = r"\b(?:id|command|cmd|commandId|wParam)"
COMMAND_USES = [re.compile(COMMAND_WORD + r"\s*(?:==|!=|=)\s*(\d{4,5})\b"),
                re.compile(r"\b(?:in|between)\(\s*(?:id|command|cmd)\s*,\s*\{?([^)}]*)")]
COMMAND_SWITCH = re.compile(r"\bswitch\s*\(\s*(?:id|command|cmd|commandId|wParam|LOWORD\(wParam\))\s*\)")
RECORD_SWITCH = re.compile(r"\bswitch\s*\(\s*(?:code|(?:\w+(?:->|\.))?Code\(\))\s*\)")
RECORD_COMPARE = re.compile(r"(?:(?<![\w.>])code\b|\bCode\(\))\s*(?:==|!=|<=|>=|<|>)\s*(?!0\b)(?:0[xX][0-9A-Fa-f]+|\d+)\b")
RECORD_READER = re.compile(r'#include\s+"printhost/records\.h"|\bCode\(\)')
APP_RECORD = re.compile(r"(?:\bapp\(\)|\bapp|\bAppGetInfo\(\)|\bHWNDtoAPInfo\([^()]*\))\s*->\s*"
                        r"(?:flags|runFlags|desktopOptions)\s*(?:&=|\|=|\^=|&|\|)\s*"
                        r"~?\(?\s*(?:DWORD\(|std::uint32_t\()?(?!0\b)(?:0[xX][0-9A-Fa-f]+|\d+)")
# The same masks with the number first (`0x40 & app->flags`, `4 | v->modeFlags`): a number, closing
# parentheses, the operator, then the field.
MASK_FIRST = r"(?<![\w.'])(?!0\b)(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*\s*\)*\s*(?:&|\|)\s*"
VIEW_STATE_FIRST = re.compile(MASK_FIRST + r"(?:\w+(?:->|\.))*(?:layoutState|displayFlags|countFlags|textFlags|"
                              r"modeFlags|quietFlags|embedFlags|dragFlags)\b")
PLACED_STATE_FIRST = re.compile(MASK_FIRST + r"\w+(?:->|\.)\s*(?:scrollFlags|formFlags|selectState|layoutFlags|"
                                r"pageState|managerFlags)\b")
APP_RECORD_FIRST = re.compile(MASK_FIRST + r"(?:\bapp\(\)|\bapp|\bAppGetInfo\(\)|\bHWNDtoAPInfo\([^()]*\))\s*->\s*"
                              r"(?:flags|runFlags|desktopOptions)\b")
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
            for n, line in enumerate(lines, 1) if VIEW_STATE.search(line) or VIEW_STATE_FIRST.search(line)]


def placed_states(path, lines):
    if not path.startswith("layoutrt/") or path.startswith("layoutrt/tests/"):
        return []
    return [(n, "placed-object state bit by number; use its kUIC or kFO name (objsvc/objsvc.h, layoutrt/layoutrt.h)")
            for n, line in enumerate(lines, 1) if PLACED_STATE.search(line) or PLACED_STATE_FIRST.search(line)]


def application_modes(path, lines):
    if not path.startswith("deskrun/") or "/tests/" in path:
        return []
    found = [n for n in numbered_cases(lines, MODE_SWITCH) if MODE_CASE.search(lines[n - 1])]
    found += [n for n, line in enumerate(lines, 1) if MODE_COMPARE.search(line) and not line.lstrip().startswith("//")]
    return [(n, "application mode by number; use its kAppMode name (deskrun/appmodes.h)") for n in sorted(set(found))]


def desktop_commands(root):
    try:
        with open(os.path.join(root, COMMANDS_HEADER), encoding="utf-8") as f:
            named = {int(v) for v in COMMAND_DEFINE.findall(f.read())}
    except OSError:
        named = set()

    def family(path, lines):
        if not named or not path.startswith("deskrun/") or "/tests/" in path:
            return []
        found = [n for n in numbered_cases(lines, COMMAND_SWITCH)
                 if int(re.search(r"\bcase\s+(\d+)", lines[n - 1]).group(1)) in named]
        for n, line in enumerate(lines, 1):
            if line.lstrip().startswith("//"):
                continue
            for rx in COMMAND_USES:
                for m in rx.finditer(line):
                    if any(int(v) in named for v in re.findall(r"\d+", m.group(1))):
                        found.append(n)
        return [(n, "desktop command by number; use its DESKCMD_ name (deskproto/commands.h)") for n in sorted(set(found))]
    return family


def application_record(path, lines):
    return [(n, "application record flag by number; use its APF_, APR_ or APO_ name (coresvc/appinfo.h)")
            for n, line in enumerate(lines, 1)
            if "->" in line and (APP_RECORD.search(line) or APP_RECORD_FIRST.search(line))
            and not line.lstrip().startswith("//")]


def record_codes(path, lines):
    if not path.startswith("printhost/") or path.endswith("printhost/records.h"):
        return []
    if not any(RECORD_READER.search(line) for line in lines):
        return []
    found = numbered_cases(lines, RECORD_SWITCH)
    found += [n for n, line in enumerate(lines, 1) if RECORD_COMPARE.search(line)]
    return [(n, "queue-code record by number; use its kQc name (printhost/records.h)") for n in sorted(set(found))]


FAMILIES = [file_types, message_class, property_keys, view_states, placed_states, application_modes, record_codes,
            application_record]


def check(root):
    found = []
    families = FAMILIES + [desktop_commands(root)]
    for path, lines in checklib.sources(root, SOURCES):
        for family in families:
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
        "layoutrt/records/tableframe.cpp": "t->scrollFlags = (t->scrollFlags | kUICRecordScope) & ~kUICExtentIsInner;\n"
                                           "o->layoutFlags |= kFOBreakable | kFOFitHeight;\nc->formFlags = 0;\n"
                                           "if (p->selectState & kFOSelSelected) n = 2;\nflags & 0x40;\n"
                                           "if (kFOBreakable & o->layoutFlags) n = 3;\nx = 0x40 | flags;\n",
        "deskrun/commands.cpp": "if (id == 7402) return met = in(m, {kAppModeDesignForm, kAppModeDesignReport}), true;\n"
                                "switch (mode) {\n  case kAppModeSQL: return 7856;\n}\nswitch (id) {\n  case 30933: break;\n}\n"
                                "// the preview's mode (7104 maximised, 7004 otherwise)\n",
        "platform/deskproto/include/deskproto/commands.h": "#define DESKCMD_OPEN  30951\n#define DESKCMD_FORM_OPEN  7851\n",
        "deskrun/mainframe.cpp": "switch (id) {\n  case DESKCMD_OPEN: break;\n  case 30933: break;\n}\nif (id == 30774) return;\n"
                                 "  SendMessage(WM_COMMAND, 23051, 0);\n",
        "deskrun/tests/commands_test.cpp": "c.mode = 7000;\nfor (UINT mode : {UINT(7004), UINT(7002)}) {}\n",
        "layoutrt/tests/recordrows_test.cpp": "EXPECT_TRUE(rows[2]->selectState & 0x400);\n",
        "coresvc/app/appinit.cpp": "app->runFlags = 0x1A00;\nif (app->flags & APF_MODAL) return;\ninfo->flags |= 0x01;\n"
                                   "app->desktopOptions &= ~DWORD(APO_BREAK_WATCH);\n"
                                   "if (APF_MODAL & app->flags) return;\nint m = 0x40 & info->flags;\nint k = x0 & app->flags;\n",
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
        ("layoutrt/doc/formdoc.cpp", "  d->scrollFlags |= 0x7F;\n"),
        ("layoutrt/records/recordobj.cpp", "  if ((c->scrollFlags & 0x28) != kUICBarV) return 0;\n"),
        ("layoutrt/field/button.cpp", "  b->formFlags &= ~(std::uint32_t(0x01) | kFOTabStop);\n"),
        ("layoutrt/records/multirecord.cpp", "    c->selectState &= ~std::uint32_t(0x100);\n"),
        ("layoutrt/reports/band.cpp", "  o->layoutFlags |= 0x5D;\n"),
        ("layoutrt/doc/pages.cpp", "    if (p->pageState & 1) {\n"),
        ("layoutrt/doc/docwindow.cpp", "  if (!(m->managerFlags & 0x100)) return;\n"),
        ("deskrun/toolbars.cpp", "  const BOOL show = mode == 7000 || mode == kAppModeDesignReport;\n"),
        ("deskrun/toolbuttons.cpp", "  if (in(c.mode, {kAppModeRunReport, 7104})) return s;\n"),
        ("deskrun/parser.cpp", "switch (mode) {\n  case kAppModeSQL:\n  case 13000: return 30804;\n}\n"),
        ("deskrun/desktop.cpp", "  s.applicationMode = c.previewMaximised ? 7104 : kAppModeRunReport;\n"),
        ("deskrun/desktop.cpp", "switch (id) {\n  case 30933: break;\n  case 30951: return 0;\n}\n"),
        ("deskrun/commands.cpp", "  if (in(id, {DESKCMD_OPEN, 7851})) return s;\n"),
        ("deskrun/mainframe.cpp", "    case 96310: wParam = 7851; break;\n"),
        ("deskrun/desktop.cpp", "        app->flags |= 0x10;\n"),
        ("objsvc/timers.cpp", "  if (AppGetInfo()->flags & 0x1) return;\n"),
        ("kelrun/DB/tests/script_test.cpp", "    app()->flags &= ~DWORD(0x0100);\n"),
        ("objsvc/tests/moduleentry_test.cpp", "  app->desktopOptions |= 0x200u;\n"),
        ("layoutrt/design/pages.cpp", "const PageItem kRow31[] = {\n    {3111, kColor, 0xA0025, 0, 0, nullptr},\n};\n"),
        # The number first.
        ("deskrun/desktop.cpp", "  if (0x40 & app->flags) return;\n"),
        ("objsvc/timers.cpp", "  const DWORD f = 0x40 | AppGetInfo()->runFlags;\n"),
        ("tablegrid/open.cpp", "  if (!((4 | 8) & v->modeFlags)) return;\n"),
        ("layoutrt/doc/formdoc.cpp", "  d->scrollFlags = 0x7F | d->scrollFlags;\n"),
    ]
    return checklib.self_test(check, clean, planted, "number check", "numbers")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
