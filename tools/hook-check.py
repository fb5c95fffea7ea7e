#!/usr/bin/env python3
"""Checks the list of ways up (docs/overview.md, "Layers") against the code. A way up is a table
of function pointers that a lower library declares with a function that registers it (a
`...Set...`/`...Register...` function of one `const Table*`), and a higher library registers.
The check answers 1 when
  - a table registered from another library is not named in the list,
  - a table the list names is no table of the code (gone or renamed),
  - a table the list names is registered from no other library's code (tests alone do not
    make a way up: a table only the tests register is exported for them, `...TESTAPI`, and is
    no way up).
A table registered within its own library is no way up and is not listed, unless the library's
sources lie in family folders (tools/include-boundaries.py, FAMILIES): a table that a lower family
declares and a higher family registers is the way up between them, and is listed.

    tools/hook-check.py [ROOT]       checks the files of the tree at ROOT (default: the work tree):
                                     those git tracks and the new ones it does not ignore
    tools/hook-check.py --self-test  checks the check: 0 on clean files, 1 on planted faults

Answers 0 when the list and the code agree, 1 (with the differences listed) when not. To quiet a
case, name the table in the list (or take a gone one off it); a table only the tests register is
exported for them (`...TESTAPI`)."""

import importlib.util
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402


def _families():
    """The libraries whose sources lie in family folders, with their families, as the include
    check orders them."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include-boundaries.py")
    spec = importlib.util.spec_from_file_location("include_boundaries", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return {library: {f for entry in order for f in (entry if isinstance(entry, list) else [entry])}
            for library, order in module.FAMILIES.items()}


# A library in family folders is layered inside: a table that one family declares and a higher
# family registers is a way up as well, and is listed.
FAMILIES = _families()

DOC = "docs/overview.md"
# The list: from its opening sentence to the paragraph after it.
LIST_START = "The tables, by the library that declares them"
LIST_END = "No weak symbol"

# Folders of test code, tools and examples: their calls register nothing for the program.
NOT_LIBRARY = re.compile(r"(^|/)(tests?|testsupport|fuzz|bench|tools|examples|docs)(/|$)")
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|c)$")
STRUCT = re.compile(r"\bstruct\s+(\w+)\s*\{(.*?)\n\s*\}\s*;", re.S)
FUNCTION_POINTER = re.compile(r"\(\s*(?:\w+\s*)?\*\s*\w+\s*\)\s*\(")
# A registration function: declared or defined with one `const Table*` parameter (the parameter
# found first, then the name before it and an export macro on its line).
ONE_CONST_POINTER = re.compile(r"\(\s*const\s+(?:\w+::)*(\w+)\s*\*\s*\w*\s*\)\s*(;|\{)")
NAME_BEFORE = re.compile(r"\b(\w*(?:Set|set|Register|register)\w*)\s*$")
EXPORT = re.compile(r"\b(\w+API)\s")


def library_of(path):
    """The library a file belongs to: its top folder, or two or three levels for the folders
    that hold several libraries; the family folder of a library in family folders."""
    parts = path.split("/")
    if parts[0] in FAMILIES and len(parts) > 2 and parts[1] in FAMILIES[parts[0]]:
        return "/".join(parts[:2])
    if parts[0] == "platform":
        return "/".join(parts[:3])
    if parts[0] in ("modules", "adapters"):
        return "/".join(parts[:2])
    return parts[0]


def read(root, path):
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def listed_names(root):
    """The names in backticks of the documented list, or None when the list is not there."""
    text = " ".join(read(root, DOC).split())
    start = text.find(LIST_START)
    if start < 0:
        return None
    end = text.find(LIST_END, start)
    return set(re.findall(r"`(\w+)`", text[start:end if end > 0 else len(text)]))


def check(root):
    files = [p for p in checklib.files(root) if SOURCE.search(p)]
    texts = {p: read(root, p) for p in files}
    tables, structs = set(), set()
    for p, text in texts.items():
        for m in STRUCT.finditer(text):
            structs.add(m.group(1))
            if FUNCTION_POINTER.search(m.group(2)):
                tables.add(m.group(1))
    # table -> (registration function, its library, whether it is exported for the tests alone)
    registrations = {}
    for p, text in texts.items():
        if NOT_LIBRARY.search(p):
            continue
        for m in ONE_CONST_POINTER.finditer(text):
            table, end = m.groups()
            if table not in tables:
                continue
            line_start = text.rfind("\n", 0, m.start()) + 1
            named = NAME_BEFORE.search(text, line_start, m.start())
            if not named:
                continue
            function = named.group(1)
            exported = EXPORT.search(text, line_start, named.start())
            api = exported.group(1) if exported else None
            entry = registrations.setdefault(table, {"function": function, "libraries": set(), "test": False})
            if end == "{":
                entry["libraries"].add(library_of(p))
            if api and api.endswith("TESTAPI"):
                entry["test"] = True
    found = []
    listed = listed_names(root)
    if listed is None:
        return checklib.report([f"{DOC}: the list of ways up (\"{LIST_START}\") is not there"],
                               "hook check: the list of ways up is missing")
    # The libraries that call each registration function (its declaration and definition aside),
    # and the names the code calls or declares: one pass over the files for each.
    by_function = {entry["function"]: table for table, entry in registrations.items()}
    callers = {table: set() for table in registrations}
    called = set()
    calls = re.compile(r"\b(" + "|".join(map(re.escape, by_function)) + r")\s*\(") if by_function else None
    any_call = re.compile(r"\b(\w+)\s*\(")
    for p, text in texts.items():
        if NOT_LIBRARY.search(p):
            continue
        called.update(any_call.findall(text))
        for m in calls.finditer(text) if calls else ():
            table = by_function[m.group(1)]
            line = text[text.rfind("\n", 0, m.start()) + 1:text.find("\n", m.end())]
            if not re.search(r"const\s+(?:\w+::)*" + re.escape(table) + r"\s*\*", line):
                callers[table].add(library_of(p))
    for table, entry in sorted(registrations.items()):
        function = entry["function"]
        from_above = callers[table] - entry["libraries"]
        if entry["test"]:
            if table in listed:
                found.append(f"{DOC}: `{table}` is listed as a way up, but {function} is exported for the tests alone")
            continue
        if from_above and table not in listed:
            found.append(f"{DOC}: `{table}` ({function}, registered from {', '.join(sorted(from_above))}) "
                         "is a way up that the list does not name")
        if table in listed and not from_above:
            found.append(f"{DOC}: `{table}` is listed as a way up, but no other library's code registers it "
                         f"({function}); a table only the tests register is exported for them (...TESTAPI)")
    table_like = re.compile(r"^[A-Z]\w*$|^\w+(Hooks|Services|Calls|Host|Service|Table|Lookup|Access|Lists|Objects|Runtime)$")
    for name in sorted(listed):
        if table_like.match(name) and name not in structs and name not in called:
            found.append(f"{DOC}: `{name}` is listed as a way up, but the code has no such table or function")
    return checklib.report(found, f"hook check: {len(found)} difference(s) between the list of ways up in {DOC} "
                           "and the code; name each table a higher library registers there, and only those")


def self_test():
    doc = (f"- Layers\n  {LIST_START} (what registers them in brackets):\n"
           "  - low: `LowHooks` (`lowSetHooks`; high: what low asks of it).\n"
           f"  {LIST_END} serves for this.\n")
    low_h = ("#pragma once\nstruct LowHooks {\n  int (*ask)(int question);\n};\n"
             "LOWAPI void lowSetHooks(const LowHooks* hooks);\n")
    low_cpp = '#include "low/low.h"\nconst LowHooks* gHooks = nullptr;\nvoid lowSetHooks(const LowHooks* hooks) { gHooks = hooks; }\n'
    high_cpp = ('#include "low/low.h"\nint answer(int q) { return q; }\nconst LowHooks kHooks{answer};\n'
                "void start() { lowSetHooks(&kHooks); }\n")
    clean = {
        DOC: doc,
        "low/include/low/low.h": low_h,
        "low/low.cpp": low_cpp,
        "high/high.cpp": high_cpp,
        # A table its own library registers, and one only the tests register (exported for them).
        "low/inner.h": ("#pragma once\nstruct InnerCalls {\n  void (*done)();\n};\n"
                        "LOWAPI void lowSetInnerCalls(const InnerCalls* calls);\n"
                        "struct SeamHooks {\n  void (*seen)(int);\n};\nLOWTESTAPI void lowSetSeamHooks(const SeamHooks* h);\n"),
        "low/inner.cpp": ("void lowSetInnerCalls(const InnerCalls* calls) { gInner = calls; }\n"
                          "void lowSetSeamHooks(const SeamHooks* h) { gSeam = h; }\nvoid begin() { lowSetInnerCalls(&kInner); }\n"),
        "low/tests/inner_test.cpp": "TEST(Seam, Seen) { lowSetSeamHooks(&kSeen); }\n",
    }
    mid = ("struct MidHooks {\n  void (*up)();\n};\nMIDAPI void midSetHooks(const MidHooks* hooks);\n"
           "void midSetHooks(const MidHooks* hooks) { gMid = hooks; }\n")
    # A table of a library in family folders that its lower family declares and a higher family
    # registers; registered within its own family it is no way up.
    lower = ("struct RunCalls {\n  int (*move)(int to);\n};\nvoid FMsetRunCalls(const RunCalls* calls);\n"
             "void FMsetRunCalls(const RunCalls* calls) { gRun = calls; }\n")
    within = {**clean, "layoutrt/data/calls.cpp": lower,
              "layoutrt/data/start.cpp": "void begin() { FMsetRunCalls(&kRun); }\n"}
    checks = [
        (clean, 0, "the clean files"),
        (within, 0, "a family's table registered within its family"),
        ({**within, "layoutrt/run/start.cpp": "void begin() { FMsetRunCalls(&kRun); }\n"}, 1,
         "an unlisted way up between families"),
        ({**clean, "mid/mid.cpp": mid, "top/top.cpp": "void go() { midSetHooks(&kMid); }\n"}, 1, "an unlisted way up"),
        ({**clean, DOC: doc.replace("`LowHooks` (`lowSetHooks`", "`LowHooks` (`lowSetHooks`), `GoneHooks` (`goneSet`")},
         1, "a listed table that is gone"),
        ({**clean, "high/high.cpp": '#include "low/low.h"\nint answer(int q) { return q; }\n'}, 1,
         "a listed table registered by no other library"),
        ({**clean, DOC: doc.replace("`LowHooks` (`lowSetHooks`", "`LowHooks` (`lowSetHooks`), `SeamHooks` (`lowSetSeamHooks`")},
         1, "a listed table exported for the tests alone"),
    ]
    failures = []
    for files, want, what in checks:
        if checklib.run_in_scratch(check, files) != want:
            failures.append(f"{what}: not answered {want}")
    failures += checklib.tree_self_test(check, {**clean, "mid/mid.cpp": mid},
                                        ("top/top.cpp", "void go() { midSetHooks(&kMid); }\n"))
    for f in failures:
        print("hook check self-test:", f, file=sys.stderr)
    if not failures:
        print(f"hook check self-test: clean files pass, {sum(want for _, want, _ in checks)} planted faults refused")
    return 1 if failures else 0


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
