#!/usr/bin/env python3
"""Checks that the tests make their child processes through the one helper, testsupport/child.h
(ForkChild, RunInChild, StartChild, StartSelf, WaitChild, ChildEnded, StopChild, RunProgram,
RunShell): no test source (a file under a tests/ folder or under testsupport/) forks, spawns,
opens a pipe to a command or waits for a process itself (nor takes a pointer to such a function,
`&fork`), and no test source outside testsupport/
runs a command (system) or replaces its program (execv, execl and their kin, in a forked child
too: RunProgram and StartSelf run a program).

The test sources that still run commands or programs themselves are listed in
tools/child-calls-left.txt with the number of such calls each has; a file may lose calls (its
figure is then lowered, or its line removed), never gain them, and no new file joins the list.

    tools/child-check.py [ROOT]       checks the C++ files of the tree at ROOT (default: the work
                                      tree): those git tracks and the new ones it does not ignore
    tools/child-check.py --list       prints the list for the tree as it is (write it to the list's
                                      file when a figure is out of date)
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
CHILD_NAMES = r"(?:fork|vfork|posix_spawnp?|popen|waitpid|wait4|waitid)"
# A command run, or the program replaced: refused in test sources outside testsupport/.
EXEC_NAMES = r"(?:execv|execve|execvp|execvpe|execl|execle|execlp|fexecve)"


def called(names, taken):
    """A call of one of names, or a pointer taken (`&fork`) to one of taken, which is called later."""
    return re.compile(r"(?<![\w:.>])(?:::)?(?:std::)?" + names + r"\s*\(|(?<![\w&])&\s*" + taken + r"\b(?!\s*\()")


CALL = called(CHILD_NAMES, r"(?:::)?" + CHILD_NAMES)
# A variable of its own may be named system: a pointer to the function is the one qualified.
RUN = called(r"(?:system|" + EXEC_NAMES[3:], r"(?:(?:::)?" + EXEC_NAMES + r"|(?:std)?::system)")
CALLS_LEFT = "tools/child-calls-left.txt"
# Looser forms of CALL and RUN that are quick over a whole file: a file they miss has no call.
ANY_CALL = [re.compile(r"(?:fork|spawn|popen|wait)\w*\s*\("), re.compile(r"&\s*(?:::)?(?:v?fork|posix_spawn|popen|wait)")]
ANY_RUN = [re.compile(r"(?:system|exec)\w*\s*\("), re.compile(r"&\s*(?:::)?(?:std::)?(?:system|f?exec)")]


def any_of(rxs, text):
    return any(rx.search(text) for rx in rxs)
# The head of the list, as --list writes it.
LIST_HEAD = """# The test sources outside testsupport/ that still run a command (system) or replace their program
# (exec...) themselves, with the number of such calls each has (tools/child-check.py --list).
# A call moved to testsupport/child.h lowers a figure or removes its line; none is raised or added.
# path calls
"""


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
        if not any_of(ANY_RUN, "\n".join(lines)):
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
        if path == HELPER or path in LEFT or not any_of(ANY_CALL, "\n".join(lines)):
            continue
        for n, line in enumerate(lines, 1):
            if CALL.search(strip_comment(line)):
                found.append(f"{path}:{n}: a child process of its own; use testsupport/child.h: {line.strip()[:100]}")
    left = calls_left(root)
    seen = set()
    stale = []
    texts = dict(tests)
    for path, places in runs(root, tests):
        seen.add(path)
        allowed = left.get(path, 0)
        if len(places) > allowed:
            where = f"{len(places)} calls, listed at {allowed} in {CALLS_LEFT}" if allowed else "not listed"
            for n in places:
                found.append(f"{path}:{n}: a command or program run of its own ({where}); use testsupport/child.h: "
                             f"{texts[path][n - 1].strip()[:100]}")
        elif len(places) < allowed:
            stale.append(f"{path}: {len(places)} calls left, listed at {allowed}: lower its figure in {CALLS_LEFT}")
    for path in sorted(set(left) - seen):
        stale.append(f"{path}: no call left: take it off {CALLS_LEFT}")
    summary = []
    if found:
        summary.append(f"child check: {len(found)} place(s) with child-process code outside the helper")
    if stale:
        summary.append(f"child check: {len(stale)} figure(s) of {CALLS_LEFT} out of date; write the list anew with "
                       f"tools/child-check.py --list > {CALLS_LEFT}")
    return checklib.report(found + stale, "\n".join(summary))


def list_left(root):
    print(LIST_HEAD, end="")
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
        "kelrun/tests/handles_test.cpp": "EXPECT_EQ(t.forked(), 1);\nAPforkRecord(r);\nif (a && fork_count) x = &forkTable;\n"
                                          "auto* s = &systemTime;\nstd::memcpy(v, &system, sizeof system);\n",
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
        ("kelrun/tests/session_test.cpp", "  pid_t (*start)() = &fork;\n"),
        ("kelrun/tests/lock_test.cpp", "  RunLater(&::vfork);\n"),
        ("xferlink/tests/text_test.cpp", "  auto run = &std::system;\n"),
        ("coresvc/tests/printing_test.cpp", "EXPECT_EQ(std::system(clean.c_str()), 0);\n"
                                            "if (system(\"command -v pdftotext\") != 0) return;\nsystem(\"true\");\n"),
        ("coresvc/tests/printing_test.cpp", "EXPECT_EQ(std::system(clean.c_str()), 0);\n"),
        (CALLS_LEFT, "coresvc/tests/printing_test.cpp 2\ncoresvc/tests/gone_test.cpp 1\n"),
    ]
    failures = []
    # What is reported: the line of a command run, and a stale figure told apart from a call.
    says = [
        ({"kelrun/tests/run_test.cpp": "  std::system(\"rm -rf /tmp/x\");\n"},
         ['std::system("rm -rf /tmp/x")', "1 place(s) with child-process code"], ["out of date"]),
        ({CALLS_LEFT: "coresvc/tests/printing_test.cpp 3\n"},
         [f"1 figure(s) of {CALLS_LEFT} out of date; write the list anew with tools/child-check.py --list"],
         ["place(s)"]),
    ]
    for files, wanted, unwanted in says:
        answer, output = checklib.run_in_scratch(check, {**clean, **files}, capture=True)
        failures += [f"{w!r} is not said" for w in wanted if w not in output]
        failures += [f"{w!r} is said" for w in unwanted if w in output]
    # The list --list writes is the one the check passes.
    answer, output = checklib.run_in_scratch(lambda d: list_left(d), clean, capture=True)
    if checklib.run_in_scratch(check, {**clean, CALLS_LEFT: output}) != 0:
        failures.append("the list --list writes is refused")
    for f in failures:
        print("child check self-test:", f, file=sys.stderr)
    return checklib.self_test(check, clean, planted, "child check", "calls") or (1 if failures else 0)


if __name__ == "__main__":
    checklib.main(check, self_test, __file__,
                  [("--list", "print the list for the tree as it is", list_left)])
