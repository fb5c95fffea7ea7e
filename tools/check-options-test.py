#!/usr/bin/env python3
"""Tests of the command line the tree checks of tools/ share: each answers --help with what it
checks and how to quiet a case (0), refuses an unknown option or a missing folder with a
message (2) rather than taking it for the folder to check or passing it, and checks a folder that is no git work tree by walking it.

    tools/check-options-test.py"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKS = ["word-check.py", "protocol-check.py", "codec-check.py", "hook-check.py", "child-check.py",
          "size-check.py", "number-check.py", "include-boundaries.py"]


def run(script, *args, cwd=None):
    return subprocess.run([sys.executable, os.path.join(HERE, script), *args], capture_output=True, text=True,
                          cwd=cwd)


class CommandLine(unittest.TestCase):
    def test_help_says_what_is_checked_and_how_to_quiet_a_case(self):
        for script in CHECKS:
            with self.subTest(script=script):
                r = run(script, "--help")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("usage:", r.stdout)
                self.assertRegex(r.stdout, r"Checks|Lists")
                self.assertRegex(r.stdout, r"To quiet\s+a\s+case")
                self.assertNotIn("Traceback", r.stderr)

    def test_an_unknown_option_is_refused_with_a_message(self):
        for script in CHECKS:
            for option in ("--no-such-option", "-z"):
                with self.subTest(script=script, option=option):
                    r = run(script, option)
                    self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                    self.assertIn("unrecognized arguments", r.stderr)
                    self.assertNotIn("Traceback", r.stderr)

    def test_a_missing_folder_is_refused_rather_than_passed(self):
        with tempfile.TemporaryDirectory() as d:
            missing = os.path.join(d, "no-such-tree")
            for script in CHECKS:
                with self.subTest(script=script):
                    r = run(script, missing)
                    self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                    self.assertIn("no such folder", r.stderr)
                    self.assertFalse(os.path.exists(missing))

    def test_a_folder_outside_git_is_walked(self):
        # A planted reference in a folder that is no git work tree is found; the same text in a
        # build folder is not read.
        with tempfile.TemporaryDirectory() as d:
            plain = os.path.join(d, "tree")
            os.makedirs(os.path.join(plain, "build", "x"))
            with open(os.path.join(plain, "build", "x", "a.cpp"), "w") as f:
                f.write("// Left for " + "iss" + "ue 41.\n")
            self.assertEqual(run("word-check.py", plain).returncode, 0)
            with open(os.path.join(plain, "a.cpp"), "w") as f:
                f.write("// Left for " + "iss" + "ue 41.\n")
            r = run("word-check.py", plain)
            self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
            self.assertIn("a.cpp:1:", r.stdout)


if __name__ == "__main__":
    unittest.main()
