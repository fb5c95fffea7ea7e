"""What the tree checks of tools/ share: the files git tracks, and the self-test that runs a
check over clean files and over each planted fault in a scratch repository."""

import os
import subprocess
import sys
import tempfile


def tracked(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p]


def sources(root, suffixes):
    """(path, lines) of each file git tracks under root whose name ends with one of suffixes."""
    for path in tracked(root):
        if not path.endswith(suffixes):
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                yield path, f.read().split("\n")
        except OSError:
            continue


def run_in_scratch(check, files):
    """check(root) over a scratch repository holding files (name to text), its output muted."""
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(["git", "init", "-q", d], check=True)
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(d, name)), exist_ok=True)
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        subprocess.run(["git", "-C", d, "add", "."], check=True)
        devnull = open(os.devnull, "w")
        saved = sys.stdout, sys.stderr
        sys.stdout = sys.stderr = devnull
        try:
            return check(d)
        finally:
            sys.stdout, sys.stderr = saved
            devnull.close()


def self_test(check, clean, planted, label, what):
    """0 when check passes the clean files and refuses each planted (name, text) added to them."""
    failures = []
    if run_in_scratch(check, clean) != 0:
        failures.append("the clean files are refused")
    for name, text in planted:
        if run_in_scratch(check, {**clean, name: text}) != 1:
            failures.append(f"the planted {name} passes")
    for f in failures:
        print(f"{label} self-test:", f, file=sys.stderr)
    if not failures:
        print(f"{label} self-test: clean files pass, {len(planted)} planted {what} refused")
    return 1 if failures else 0


def main(check, self_test, script):
    """The command line of a check: --self-test, or the tree at ROOT (default: the work tree)."""
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        sys.exit(self_test())
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(script)), "..")
    sys.exit(check(os.path.abspath(root)))


def report(found, summary):
    """Prints the places found, then the summary on the error output when there are any; the
    check's answer: 1 when something was found, else 0."""
    for f in found:
        print(f)
    if found:
        print(summary, file=sys.stderr)
    return 1 if found else 0
