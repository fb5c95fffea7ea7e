"""What the tree checks of tools/ share: the files of the tree (those git tracks and the new ones
it does not ignore), the command line, and the self-test that runs a check over clean files and
over each planted fault in a scratch repository, added to git, left unadded, and in a folder
that is no git work tree."""

import argparse
import io
import os
import subprocess
import sys
import tempfile


def _walk(root):
    """The files under root, relative to it, outside the build folders (build*/ at the top) and
    outside .git."""
    found = []
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root)
        dirs[:] = sorted(d for d in dirs if d != ".git" and not (rel == "." and d.startswith("build")))
        for f in sorted(files):
            found.append(f if rel == "." else os.path.join(rel, f).replace(os.sep, "/"))
    return found


def files(root):
    """The files of the tree at root: in a git work tree those git tracks and the new ones it does
    not ignore (a file not added yet is checked like a tracked one); elsewhere every file outside
    the build folders and .git."""
    try:
        run = subprocess.run(["git", "-C", root, "rev-parse", "--show-prefix"], capture_output=True)
    except OSError:
        run = None  # no git on the machine
    if run is None or run.returncode != 0:
        return _walk(root)
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         check=True, capture_output=True).stdout
    seen = set()
    listed = []
    for p in out.decode().split("\0"):
        if p and p not in seen and os.path.lexists(os.path.join(root, p)):
            seen.add(p)
            listed.append(p)
    return listed


def sources(root, suffixes, wanted=None):
    """(path, lines) of each file of the tree at root (files()) whose name ends with one of
    suffixes (and, given wanted, for whose path wanted answers true)."""
    for path in files(root):
        if not path.endswith(suffixes) or wanted and not wanted(path):
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                yield path, f.read().split("\n")
        except OSError:
            continue


def run_in_scratch(check, files, unadded=(), git=True, capture=False):
    """check(root) over a scratch folder holding files (name to text), its output muted (or, given
    capture, the answer and the output as a pair): a git repository with every file added but
    those named in unadded, or (git false) a plain folder."""
    with tempfile.TemporaryDirectory() as d:
        if git:
            subprocess.run(["git", "init", "-q", d], check=True)
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(d, name)), exist_ok=True)
            with open(os.path.join(d, name), "w", encoding="utf-8") as f:
                f.write(text)
        added = [n for n in files if n not in unadded]
        if git and added:
            subprocess.run(["git", "-C", d, "add", "--"] + added, check=True)
        out = io.StringIO() if capture else open(os.devnull, "w")
        saved = sys.stdout, sys.stderr
        sys.stdout = sys.stderr = out
        try:
            answer = check(d)
            return (answer, out.getvalue()) if capture else answer
        finally:
            sys.stdout, sys.stderr = saved
            out.close()


def tree_self_test(check, clean, planted):
    """The failures of check over one planted (name, text) as the tree lists it: refused when it
    is a new file git has not been told of, and in a folder that is no git work tree; passed when
    git ignores it, and when it lies in a build folder of a plain folder."""
    name, text = planted
    failures = []
    if run_in_scratch(check, {**clean, name: text}, unadded=[name]) != 1:
        failures.append(f"the planted {name}, not added to git, passes")
    if run_in_scratch(check, {**clean, name: text}, git=False) != 1:
        failures.append(f"the planted {name}, in a folder that is no git work tree, passes")
    if run_in_scratch(check, {**clean, name: text, ".gitignore": "/" + name + "\n"}, unadded=[name]) != 0:
        failures.append(f"the planted {name}, ignored by git, is refused")
    if run_in_scratch(check, {**clean, "build-x/" + name: text}, git=False) != 0:
        failures.append(f"the planted {name}, in a build folder, is refused")
    return failures


def self_test(check, clean, planted, label, what):
    """0 when check passes the clean files and refuses each planted (name, text) added to them,
    and reads the tree's files as files() lists them."""
    failures = []
    if run_in_scratch(check, clean) != 0:
        failures.append("the clean files are refused")
    for name, text in planted:
        if run_in_scratch(check, {**clean, name: text}) != 1:
            failures.append(f"the planted {name} passes")
    failures += tree_self_test(check, clean, planted[0])
    for f in failures:
        print(f"{label} self-test:", f, file=sys.stderr)
    if not failures:
        print(f"{label} self-test: clean files pass, {len(planted)} planted {what} refused, "
              "new files read, ignored ones and build folders left out")
    return 1 if failures else 0


def parser(doc):
    """The command line of a check, its --help the check's own description (doc); an unknown
    option is refused with a message and the answer 2."""
    return argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)


def main(check, self_test, script, extra=()):
    """The command line of a check: --self-test, or the tree at ROOT (default: the work tree);
    extra holds further (option, help, run(root)) of the check."""
    doc = sys.modules["__main__"].__doc__
    p = parser(doc)
    p.add_argument("root", nargs="?", metavar="ROOT", help="the tree to check (default: the work tree)")
    p.add_argument("--self-test", action="store_true", help="check the check over clean and planted files")
    for option, text, _ in extra:
        p.add_argument(option, action="store_true", help=text)
    args = p.parse_args()
    root = os.path.abspath(args.root or os.path.join(os.path.dirname(os.path.abspath(script)), ".."))
    if not os.path.isdir(root):
        p.error(f"{args.root}: no such folder")
    if args.self_test:
        sys.exit(self_test())
    for option, _, run in extra:
        if getattr(args, option.lstrip("-").replace("-", "_")):
            sys.exit(run(root))
    sys.exit(check(root))


def report(found, summary):
    """Prints the places found, then the summary on the error output when there are any; the
    check's answer: 1 when something was found, else 0."""
    for f in found:
        print(f)
    if found:
        print(summary, file=sys.stderr)
    return 1 if found else 0
