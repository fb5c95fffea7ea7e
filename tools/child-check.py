#!/usr/bin/env python3
"""Checks that the tests make their child processes through the one helper, testsupport/child.h
(ForkChild, RunInChild, StartChild, StartSelf, WaitChild, ChildEnded, StopChild, RunProgram,
RunShell): no test source (a file under a tests/ folder or under testsupport/) forks, spawns,
opens a pipe to a command or waits for a process itself, and no test source outside testsupport/
runs a command (system) or replaces its program (execv, execl and their kin, in a forked child
too: RunProgram and StartSelf run a program).

The test sources that still run commands or programs themselves are listed in
tools/child-calls-left.txt with the number of such calls each has; a file may lose calls (its
figure is then lowered, or its line removed), never gain them, and no new file joins the list.

    tools/child-check.py [ROOT]       checks the C++ files of the tree at ROOT (default: the work
                                      tree): those git tracks and the new ones it does not ignore
    tools/child-check.py --list       prints the lines of the list for the tree as it is
    tools/child-check.py --self-test  checks the check: 0 on clean files, 1 on each planted call

Answers 0 when nothing is found, 1 (with the places listed) when something is. To quiet a case,
call the helper (testsupport::RunShell for a command, RunProgram or StartSelf for a program); a
call that went lowers its file's figure in the list."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

HELPER = "testsupport/child/include/testsupport/child.h"
# Files that keep child-process code of their own for now, each left to the work on its driver.
LEFT = {
    "deskrun/tests/program_test.cpp",
    "deskrun/tests/program_tables_test.cpp",
    "deskrun/tests/programfixture.h",
    "deskrun/tests/forms/customersform_x11_test.cpp",
    "deskrun/tests/forms/deskrunfixture.h",
    "deskrun/tests/forms/designmenus_x11_test.cpp",
    "deskrun/tests/forms/examplewalk_x11_test.cpp",
    "deskrun/tests/forms/formrun_x11_test.cpp",
    "deskrun/tests/forms/scriptrun_x11_test.cpp",
    "deskrun/tests/forms/tablefields_x11_test.cpp",
    "deskrun/tests/forms/twodesk_pg_x11_test.cpp",
    "deskrun/tests/forms/twodesk_x11_test.cpp",
    "deskrun/tests/forms/xdeskfixture.h",
    "testsupport/xvfb/include/testsupport/xvfb.h",
}
SOURCES = (".cpp", ".h", ".hpp", ".inc", ".c")
CALL = re.compile(r"(?<![\w:.>])(?:::)?(?:fork|vfork|posix_spawnp?|popen|waitpid|wait4|waitid)\s*\(")
# A command run, or the program replaced: refused in test sources outside testsupport/.
RUN = re.compile(r"(?<![\w:.>])(?:::)?(?:std::)?(?:system|execv|execve|execvp|execvpe|execl|execle|execlp|fexecve)"
                 r"\s*\(")
CALLS_LEFT = "tools/child-calls-left.txt"
# Looser forms of CALL and RUN that are quick over a whole file: a file they miss has no call.
ANY_CALL = re.compile(r"(?:fork|spawn|popen|wait)\w*\s*\(")
ANY_RUN = re.compile(r"(?:system|exec)\w*\s*\(")


def is_test_source(path):
    return path.endswith(SOURCES) and ("/tests/" in "/" + path or path.startswith("testsupport/"))


def strip_comment(line):
    at = line.find("//")
    return line if at < 0 else line[:at]


def runs(root, sources=None):
    """(path, [line numbers]) of each test source outside testsupport/ that runs a command or a
    program itself (of sources, the (path, lines) read, or of the tree's)."""
    found = []
    for path, lines in sources if sources is not None else checklib.sources(root, SOURCES):
        if not is_test_source(path) or path.startswith("testsupport/"):
            continue
        if not ANY_RUN.search("\n".join(lines)):
            continue  # most files: no line to look at
        places = [n for n, line in enumerate(lines, 1) if RUN.search(strip_comment(line))]
        if places:
            found.append((path, places))
    return found


def calls_left(root):
    """The list of test sources left with calls of their own: path -> number of calls."""
    left = {}
    try:
        with open(os.path.join(root, CALLS_LEFT), encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 2 and not line.startswith("#") and words[1].isdigit():
                    left[words[0]] = int(words[1])
    except OSError:
        pass
    return left


def check(root):
    found = []
    tests = [(path, lines) for path, lines in checklib.sources(root, SOURCES, is_test_source)]
    for path, lines in tests:
        if path == HELPER or path in LEFT or not ANY_CALL.search("\n".join(lines)):
            continue
        for n, line in enumerate(lines, 1):
            if CALL.search(strip_comment(line)):
                found.append(f"{path}:{n}: a child process of its own; use testsupport/child.h: {line.strip()[:100]}")
    left = calls_left(root)
    seen = set()
    for path, places in runs(root, tests):
        seen.add(path)
        allowed = left.get(path, 0)
        if len(places) > allowed:
            where = f"{len(places)} calls, listed at {allowed} in {CALLS_LEFT}" if allowed else "not listed"
            for n in places:
                found.append(f"{path}:{n}: a command or program run of its own ({where}); use testsupport/child.h")
        elif len(places) < allowed:
            found.append(f"{path}: {len(places)} calls left, listed at {allowed}: lower its figure in {CALLS_LEFT}")
    for path in sorted(set(left) - seen):
        found.append(f"{path}: no call left: take it off {CALLS_LEFT}")
    return checklib.report(found, f"child check: {len(found)} place(s) with child-process code outside the helper")


def list_left(root):
    for path, places in sorted(runs(root)):
        print(f"{path} {len(places)}")
    return 0


def self_test():
    clean = {
        HELPER: "inline pid_t ForkChild() { return fork(); }\ninline int Wait(pid_t p) { return waitpid(p, 0, 0); }\n",
        "platform/zqe/tests/maint_test.cpp": "pid_t pid = testsupport::ForkChild([&] { return 0; });\n"
                                             "EXPECT_EQ(testsupport::WaitChild(pid), 0);  // not waitpid(pid)\n",
        "platform/win32/kernel/tests/sync_test.cpp": "pid_ = testsupport::StartSelf({\"--child\"});\n"
                                                     "EXPECT_EQ(testsupport::RunShell(\"true\").status, 0);\n",
        # Listed with the calls it has; the helper's folder runs commands of its own.
        "coresvc/tests/printing_test.cpp": "EXPECT_EQ(std::system(clean.c_str()), 0);\n"
                                           "  // std::system(\"rm\") in a comment is no call\n"
                                           "if (system(\"command -v pdftotext\") != 0) return;\n",
        CALLS_LEFT: "# the list\ncoresvc/tests/printing_test.cpp 2\n",
        "testsupport/cupsd/include/testsupport/cupsd.h": "return std::system(command.c_str()) == 0;\n",
        "coresvc/fmt/fmtsys.cpp": "int system(int a);\nexecl_table(x);\n",
        "platform/win32/kernel/spawn.cpp": "pid_t pid = fork();\n",  # the library's own, not a test
        "deskrun/tests/forms/xdeskfixture.h": "FILE* p = popen(command, \"r\");\n",
        "kelrun/tests/handles_test.cpp": "EXPECT_EQ(t.forked(), 1);\nAPforkRecord(r);\n",
    }
    planted = [
        ("platform/zqe/tests/stmt_test.cpp", "pid_t pid = fork();\nif (pid == 0) _exit(0);\n"),
        ("layoutrt/tests/clipboard_test.cpp", "ASSERT_EQ(0, posix_spawn(&child, p, nullptr, nullptr, argv, envp));\n"),
        ("printhost/tests/psfonts_test.cpp", "if (FILE* p = popen(\"t1disasm x\", \"r\")) pclose(p);\n"),
        ("tablegrid/tests/edit_test.cpp", "  waitpid(child, nullptr, 0);\n"),
        ("testsupport/scanner/include/testsupport/scannerstandin.h", "inline pid_t Run() { return ::fork(); }\n"),
        ("coresvc/tests/dbbrowse_test.cpp", "ASSERT_EQ(0, system((\"mkdir -p '\" + root + \"'\").c_str()));\n"),
        ("kelrun/tests/handles_test.cpp", "  std::system(\"rm -rf /tmp/x\");\n"),
        ("platform/win32/kernel/tests/sync_test.cpp", "pid_ = testsupport::ForkChild([&]() -> int {\n"
                                                      "  execv(\"/proc/self/exe\", argv.data());\n  _exit(98);\n});\n"),
        ("deskrun/tests/run_test.cpp", "  ::execlp(\"sh\", \"sh\", \"-c\", cmd, nullptr);\n"),
        ("coresvc/tests/printing_test.cpp", "EXPECT_EQ(std::system(clean.c_str()), 0);\n"
                                            "if (system(\"command -v pdftotext\") != 0) return;\nsystem(\"true\");\n"),
        ("coresvc/tests/printing_test.cpp", "EXPECT_EQ(std::system(clean.c_str()), 0);\n"),
        (CALLS_LEFT, "coresvc/tests/printing_test.cpp 2\ncoresvc/tests/gone_test.cpp 1\n"),
    ]
    return checklib.self_test(check, clean, planted, "child check", "calls")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__,
                  [("--list", "print the lines of the list for the tree as it is", list_left)])
