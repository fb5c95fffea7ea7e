#!/usr/bin/env python3
"""Checks that the tests make their child processes through the one helper, testsupport/child.h
(ForkChild, RunInChild, StartChild, StartSelf, WaitChild, ChildEnded, StopChild, RunProgram,
RunShell): no test source (a file under a tests/ folder or under testsupport/) forks, spawns,
opens a pipe to a command or waits for a process itself. A body run in a forked child may still
call exec (after changing its user, or under another program name).

    tools/child-check.py [ROOT]       checks the C++ files git tracks under ROOT (default: the work tree)
    tools/child-check.py --self-test  checks the check: 0 on clean files, 1 on each planted call

Answers 0 when nothing is found, 1 (with the places listed) when something is."""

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


def is_test_source(path):
    return path.endswith(SOURCES) and ("/tests/" in "/" + path or path.startswith("testsupport/"))


def strip_comment(line):
    at = line.find("//")
    return line if at < 0 else line[:at]


def check(root):
    found = []
    for path, lines in checklib.sources(root, SOURCES):
        if path == HELPER or path in LEFT or not is_test_source(path):
            continue
        for n, line in enumerate(lines, 1):
            if CALL.search(strip_comment(line)):
                found.append(f"{path}:{n}: a child process of its own; use testsupport/child.h: {line.strip()[:100]}")
    return checklib.report(found, f"child check: {len(found)} place(s) with child-process code outside the helper")


def self_test():
    clean = {
        HELPER: "inline pid_t ForkChild() { return fork(); }\ninline int Wait(pid_t p) { return waitpid(p, 0, 0); }\n",
        "platform/zqe/tests/maint_test.cpp": "pid_t pid = testsupport::ForkChild([&] { return 0; });\n"
                                             "EXPECT_EQ(testsupport::WaitChild(pid), 0);  // not waitpid(pid)\n",
        "platform/win32/kernel/tests/sync_test.cpp": "pid_ = testsupport::ForkChild([&]() -> int {\n"
                                                     "  execv(\"/proc/self/exe\", argv.data());\n  _exit(98);\n});\n",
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
    ]
    return checklib.self_test(check, clean, planted, "child check", "calls")


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
