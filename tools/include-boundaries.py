#!/usr/bin/env python3
"""Lists, per library and program of a configured build, the headers it includes from other
libraries, and flags every one that is not a public header of a library it links.

    tools/include-boundaries.py [-q] [BUILD_DIR]      (default: build; -q: only what is refused)

To quiet a case, include the library's public header and link the library (or move the header to
its include folder); call a higher library or family through a hook table it registers. An include
up between families that is still to be turned into a hook table is listed in
tools/family-ways-left.txt, a list that only shrinks.

A header is public when it lies in a library's public include folder (an `include` folder in the
library's own folder, or the folder of a header-only library that the target links). A header of
another library's own folder is private to it; a library's tests (the sources of its tests folder)
see its private headers. Headers that belong to no library (the system's, generated files) are not
listed. The answer is 1 when a private header or a header of a library that is not linked is
included, or when a target has the work tree's root among its include folders.

It also checks the floors (docs/overview.md, "Layers"): a library links only libraries of its own
floor or of floors below it; the one way up is a table of function pointers that the higher
library registers when it starts. A library's floor is that of the folder it is defined in
(FLOORS); a library in a folder of no floor is refused, so a new library is given its floor here.
Test code (libraries whose sources all lie in `tests` folders, test support, fuzz targets,
benchmarks) and programs are not placed on floors; no library of a floor links test code.

The way up is a registered table, never a side door: a library's code (outside the kernel, whose
module loader is what the lookups are built on) holds no weak symbol (`__attribute__((weak))`),
no look-up in every loaded library (`dlsym(RTLD_DEFAULT`) and no look-up of a library by its
file name (`GetModuleHandleA("lib`); each such place is refused with its line.

A library whose sources lie in family folders (FAMILIES) is layered inside as well: a family's
sources include no header of a family above their own or beside it, neither a private one (a
header in the family's folder) nor a public one (in the family's `include` folder); the way up
between families is a hook table, as between libraries. The family "." is the library's own
folder (and its `include` folder); a library without one shares its own headers with every
family.

The build is read through CMake's file API (the query is placed and CMake re-run if needed)."""

import json
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)

# The floors, lowest first, with the folders (relative to the work tree) whose libraries stand
# on each. Folders of libraries not built yet are listed where they will stand.
FLOORS = [
    ("platform", ["platform/win32", "platform/resformat", "platform/deskproto", "platform/mfc", "platform/maker",
                  "platform/speech", "resources",
                  "tools"]),
    ("engine", ["platform/zqe"]),
    ("coresvc", ["coresvc", "richtext"]),
    ("kelrun", ["kelrun"]),
    ("kelexec", ["kelexec"]),
    ("kelcomp", ["kelcomp"]),
    ("forms", ["featlog", "objsvc", "layoutrt", "textobj", "tablegrid", "graphkit", "xferlink"]),
    ("desktop", ["deskrun", "modules", "editcore", "printhost", "adapters"]),
]
# Libraries whose sources lie in family folders, with the families lowest first (a list is of
# families side by side). A family includes its own private headers and those of the families
# below it; the library's headers outside every family folder (its shared header) serve all.
FAMILIES = {
    "layoutrt": ["data", "doc", "shapes", "field", "records", "graphs", "ole", "reports", "run", ["design", "script"]],
    "objsvc": [".", "report"],
}
# The includes from a family up that are still to be turned into hook tables: a file of the
# checked tree, one "<library> <source relative to the library's folder> <what it includes>" a
# line ('#' lines are comments). The check refuses a new one and one that is gone from the code
# (take it off the list), so the list only shrinks.
FAMILY_WAYS_LEFT = "tools/family-ways-left.txt"


def family_ways_left(root):
    """The known includes up between families: library -> {(source, include)}."""
    left = {}
    try:
        lines = open(os.path.join(root, FAMILY_WAYS_LEFT), encoding="utf-8").read().split("\n")
    except OSError:
        return left
    for line in lines:
        words = line.split()
        if len(words) == 3 and not line.startswith("#"):
            left.setdefault(words[0], set()).add((words[1], words[2]))
    return left
# Test folders that test other libraries through those libraries' own test fixtures: they see the
# private and test headers of the listed libraries (which their programs link).
TESTS_SEE = {
    "deskrun/tests/forms": ["layoutrt", "tablegrid"],
}
# Folders of test code: their libraries stand on no floor.
TEST_FOLDERS = ["testsupport", "fuzz", "bench"]
LIBRARY_KINDS = {"SHARED_LIBRARY", "STATIC_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY"}


def floor_of(folder):
    """(index, name) of the floor of a folder relative to the work tree, or None."""
    best = None
    for index, (name, folders) in enumerate(FLOORS):
        for f in folders:
            if folder == f or folder.startswith(f + "/"):
                if best is None or len(f) > best[2]:
                    best = (index, name, len(f))
    return best[:2] if best else None


def is_test_code(root, target):
    """Whether a target is test code: in a test folder, or with every source in a tests folder."""
    folder = target["paths"]["source"]
    if any(folder == f or folder.startswith(f + "/") for f in TEST_FOLDERS):
        return True
    sources = [s["path"] for s in target.get("sources", []) if not s.get("isGenerated")]
    sources = [os.path.relpath(s, root) if os.path.isabs(s) else s for s in sources]
    return bool(sources) and all("tests" in s.split("/")[:-1] for s in sources)


def check_floors(root, targets):
    """Prints the libraries that link above their floor; answers whether any does."""
    by_id = {t["id"]: t for t in targets.values()}
    failed = False
    for name in sorted(targets):
        t = targets[name]
        if t["type"] not in LIBRARY_KINDS or is_test_code(root, t):
            continue
        own = floor_of(t["paths"]["source"])
        if own is None:
            print(f"{name}:\n  !! its folder {t['paths']['source']} stands on no floor")
            failed = True
            continue
        wrong = []
        for dep in t.get("dependencies", []):
            d = by_id.get(dep["id"])
            if d is None or d["type"] not in LIBRARY_KINDS:
                continue
            if is_test_code(root, d):
                wrong.append(f"links the test code {d['name']}")
                continue
            floor = floor_of(d["paths"]["source"])
            if floor is None:
                wrong.append(f"links {d['name']}, whose folder stands on no floor")
            elif floor[0] > own[0]:
                wrong.append(f"links {d['name']} of the floor {floor[1]}, above its floor {own[1]}")
        if wrong:
            print(f"{name}:")
            for w in sorted(wrong):
                print(f"  !! {w}")
            failed = True
    return failed


# The side doors into a library above, and the folders whose code may use them.
SIDE_DOORS = [
    (re.compile(r"__attribute__\s*\(\(\s*weak\b"), "a weak symbol"),
    (re.compile(r"\bdlsym\s*\(\s*RTLD_DEFAULT\b"), "a look-up in every loaded library (dlsym(RTLD_DEFAULT)"),
    (re.compile(r"\bGetModuleHandleA\s*\(\s*\"lib"), "a look-up of a library by its file name"),
]
SIDE_DOOR_FOLDERS = ["platform/win32/kernel"]


def check_side_doors(root, targets):
    """Prints the places of library code that reach another library by a side door; answers
    whether there is any."""
    failed = False
    for name in sorted(targets):
        t = targets[name]
        if t["type"] not in LIBRARY_KINDS or is_test_code(root, t):
            continue
        sources = [s["path"] for s in t.get("sources", []) if not s.get("isGenerated")]
        sources = [os.path.relpath(s, root) if os.path.isabs(s) else s for s in sources]
        headers = set()
        for folder in {os.path.dirname(s) for s in sources}:
            full = os.path.join(root, folder)
            if os.path.isdir(full):
                headers |= {os.path.join(folder, f) for f in os.listdir(full) if f.endswith((".h", ".hpp", ".inc"))}
        wrong = []
        for path in sorted(set(sources) | headers):
            if path.startswith("..") or "tests" in path.split("/")[:-1] or \
                    any(path.startswith(f + "/") for f in SIDE_DOOR_FOLDERS):
                continue
            try:
                lines = open(os.path.join(root, path), encoding="utf-8", errors="replace").read().split("\n")
            except OSError:
                continue
            for n, line in enumerate(lines, 1):
                code = line.split("//", 1)[0]
                for rx, what in SIDE_DOORS:
                    if rx.search(code):
                        wrong.append(f"{path}:{n}: {what}")
        if wrong:
            print(f"{name}:")
            for w in wrong:
                print(f"  !! {w}; reach the library above through a table it registers")
            failed = True
    return failed


def family_folder(root, library, family):
    """The folder of a family: the library's own folder for ".", else its subfolder."""
    base = os.path.join(root, library)
    return base if family == "." else os.path.join(base, family)


def family_headers(root, library, rank):
    """(private, public) homes of a library's family headers: a private header's file name, and
    a public header's path below its family's include folder, each to its family. The library's
    own include folder belongs to its "." family when it has one, else to every family."""
    private, public = {}, {}
    for family in rank:
        folder = family_folder(root, library, family)
        if os.path.isdir(folder):
            for f in os.listdir(folder):
                if f.endswith((".h", ".hpp")) and os.path.isfile(os.path.join(folder, f)):
                    private.setdefault(f, family)
        include = os.path.join(folder, "include")
        for here, _, files in os.walk(include):
            for f in files:
                if f.endswith((".h", ".hpp")):
                    public.setdefault(os.path.relpath(os.path.join(here, f), include), family)
    return private, public


def check_families(root):
    """Prints the sources of a library in family folders that include a header, private or
    public, of a family above their own or of one beside it, other than the known ones
    (FAMILY_WAYS_LEFT); answers whether any does, or whether a known one is gone (the list only
    shrinks)."""
    failed = False
    lefts = family_ways_left(root)
    for library, order in FAMILIES.items():
        rank = {}
        for index, entry in enumerate(order):
            for family in entry if isinstance(entry, list) else [entry]:
                rank[family] = index
        private, public = family_headers(root, library, rank)
        wrong, known = [], set()
        left = lefts.get(library, set())
        for family in sorted(rank):
            folder = family_folder(root, library, family)
            if not os.path.isdir(folder):
                continue
            for f in sorted(os.listdir(folder)):
                if not f.endswith((".cpp", ".h", ".hpp", ".inc")):
                    continue
                text = open(os.path.join(folder, f), encoding="utf-8", errors="replace").read()
                name = os.path.relpath(os.path.join(folder, f), os.path.join(root, library))
                for inc in INCLUDE.findall(text):
                    if "/" not in inc:
                        home, kind = private.get(inc), "private"
                    else:
                        home, kind = public.get(os.path.normpath(inc)), "public"
                    if not home or home == family or rank[home] < rank[family]:
                        continue
                    if (name, inc) in left:
                        known.add((name, inc))
                        continue
                    wrong.append(f"{library}/{name} includes the {kind} header {inc} of {home}/")
        gone = sorted(left - known)
        if wrong or gone:
            print(f"{library} (families, lowest first: {order}):")
            for w in wrong:
                print(f"  !! {w}; a family includes only its own and lower families' headers, "
                      "and calls up through a hook table")
            for name, inc in gone:
                print(f"  !! {library}/{name} no longer includes {inc}: take it off {FAMILY_WAYS_LEFT}")
            failed = True
    return failed


def codemodel(build):
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    if not os.path.exists(query) or not os.path.isdir(reply):
        os.makedirs(os.path.dirname(query), exist_ok=True)
        open(query, "w").close()
        subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    with open(os.path.join(reply, index)) as f:
        idx = json.load(f)
    cm_file = next(r["jsonFile"] for r in idx["reply"].values() if r.get("kind") == "codemodel")
    with open(os.path.join(reply, cm_file)) as f:
        cm = json.load(f)
    source_root = cm["paths"]["source"]
    config = cm["configurations"][0]
    targets = {}
    for t in config["targets"]:
        with open(os.path.join(reply, t["jsonFile"])) as f:
            targets[t["name"]] = json.load(f)
    # The folder each target is defined in, relative to the work tree.
    dirs = config["directories"]
    for t in config["targets"]:
        targets[t["name"]]["paths"] = {"source": dirs[t["directoryIndex"]]["source"]}
    return source_root, targets


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import checklib
    p = checklib.parser(__doc__)
    p.add_argument("build", nargs="?", default="build", metavar="BUILD_DIR",
                   help="a configured build folder (default: build)")
    p.add_argument("-q", dest="quiet", action="store_true", help="list only what is refused")
    args = p.parse_args()
    quiet = args.quiet
    build = os.path.abspath(args.build)
    if not os.path.isdir(build):
        p.error(f"{args.build}: no such folder (a configured build folder)")
    root, targets = codemodel(build)
    kinds = {"SHARED_LIBRARY", "STATIC_LIBRARY", "MODULE_LIBRARY", "EXECUTABLE", "OBJECT_LIBRARY"}
    info = {}
    for name, t in targets.items():
        if t["type"] not in kinds:
            continue
        sources = [os.path.join(root, s["path"]) if not os.path.isabs(s["path"]) else s["path"]
                   for s in t.get("sources", []) if not s.get("isGenerated")]
        sources = [s for s in sources if s.startswith(root + os.sep)]
        if not sources:
            continue
        dirs = {os.path.dirname(s) for s in sources}
        includes = []
        # Folders that came with a linked library's usage requirements (their backtrace is
        # the target_link_libraries call): header-only (interface) libraries among them have
        # no sources, so the code model names them nowhere else.
        via_link = set()
        graph = t.get("backtraceGraph", {})
        commands = graph.get("commands", [])
        nodes = graph.get("nodes", [])
        for group in t.get("compileGroups", []):
            for inc in group.get("includes", []):
                if inc["path"] not in includes:
                    includes.append(inc["path"])
                node = nodes[inc["backtrace"]] if "backtrace" in inc else {}
                if "command" in node and commands[node["command"]] == "target_link_libraries":
                    via_link.add(inc["path"])
        deps = {targets_id.split("::")[0] for targets_id in
                (d["id"] for d in t.get("dependencies", []))}
        info[name] = {"sources": sources, "dirs": dirs, "includes": includes, "id": t["id"],
                      "deps": deps, "via_link": via_link}
    by_id = {v["id"].split("::")[0]: k for k, v in info.items()}
    for v in info.values():
        v["deps"] = {by_id[d] for d in v["deps"] if d in by_id}

    # Each library's own folders, and its public include folder.
    own = {}
    for name, v in info.items():
        for d in v["dirs"]:
            own.setdefault(d, set()).add(name)

    def linked(name, seen=None):
        seen = seen if seen is not None else set()
        for d in info[name]["deps"]:
            if d not in seen:
                seen.add(d)
                linked(d, seen)
        return seen

    def owners(header):
        """(owners, public) of a header inside the work tree."""
        parts = header.split(os.sep)
        if "include" in parts:
            base = os.sep.join(parts[:len(parts) - 1 - parts[::-1].index("include")])
            libs = {n for d, ns in own.items() for n in ns
                    if d == base or d.startswith(base + os.sep)}
            return libs, True
        d = os.path.dirname(header)
        while d.startswith(root):
            if d in own:
                return own[d], False
            d = os.path.dirname(d)
        return set(), False

    def targets_kind(name):
        return targets[name]["type"] if name in targets else "INTERFACE_LIBRARY"

    failed = False
    for name in sorted(info):
        v = info[name]
        # No target sees the whole work tree: each gets its own folders and the public
        # folders of what it links.
        if root in v["includes"]:
            print(f"{name}:\n  !! the work tree's root is one of its include folders")
            failed = True
        found = {}
        # The sources, and the headers of the library's own folders.
        files = list(v["sources"])
        for d in sorted(v["dirs"]):
            files += [os.path.join(d, f) for f in sorted(os.listdir(d))
                      if f.endswith((".h", ".hpp", ".inc")) and os.path.join(d, f) not in files]
        for source in files:
            try:
                text = open(source, encoding="utf-8", errors="replace").read()
            except OSError:
                continue
            for inc in INCLUDE.findall(text):
                for base in [os.path.dirname(source)] + v["includes"]:
                    path = os.path.normpath(os.path.join(base, inc))
                    if os.path.isfile(path):
                        break
                else:
                    continue
                if not path.startswith(root + os.sep):
                    continue
                libs, public = owners(path)
                # A public header of a header-only library that the target links.
                if public and not libs & linked(name) and base in v["via_link"] and \
                        os.path.dirname(source) != base:
                    found.setdefault(os.path.relpath(path, root), (["an interface library"], True, True))
                    continue
                if not libs or name in libs or os.path.dirname(path) in v["dirs"]:
                    continue
                # A folder listed in TESTS_SEE sees the headers of the libraries it tests.
                seen = [l for f, ls in TESTS_SEE.items()
                        if os.path.relpath(source, root).startswith(f + os.sep) for l in ls]
                if any(os.path.relpath(path, root).startswith(l + os.sep) and l in linked(name) for l in seen):
                    continue
                # A library's tests (its tests folder) see the headers of the library they test.
                if any(os.path.basename(d) == "tests" and
                       path.startswith(os.path.dirname(d) + os.sep) for d in v["dirs"]) and \
                        libs & linked(name):
                    continue
                ok = public and bool(libs & linked(name))
                found.setdefault(os.path.relpath(path, root), (sorted(libs), public, ok))
        if quiet:
            found = {h: f for h, f in found.items() if not f[2]}
        if not found:
            continue
        print(f"{name}:")
        for header, (libs, public, ok) in sorted(found.items()):
            mark = "  " if ok else "!!"
            kind = "public" if public else "private"
            # Named after the libraries themselves, not the test programs and test modules
            # that share their folders.
            shown = [l for l in libs if targets_kind(l) != "EXECUTABLE" and
                     not any("tests" in os.path.relpath(d, root).split(os.sep)
                             for d in info.get(l, {"dirs": ()})["dirs"])] or libs
            print(f"  {mark} {header}  ({kind} of {', '.join(shown)})")
            failed |= not ok
    failed |= check_floors(root, targets)
    failed |= check_side_doors(root, targets)
    failed |= check_families(root)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
