#!/usr/bin/env python3
"""Checks that the files of the tree speak as the system's own developer: no comment, test,
document or file name refers to the text the system was built from (its numbered sections or
pieces, "spec:", "the spec", "the spec's", "see the spec.", "the specs", "the specification",
"the requirements", "section 3.2 of ...", "spec 3.2", "requirement 3.2", "§3.2", and the bare word
"spec" in a comment or a text file) or to work items of the tracker ("issue 41", "#127"; the
self-test below plants one of each). A bare number ("see 3.2") is too vague to tell and passes.
The system's own uses of the words are left alone: a status bar's parts, a table named Parts, a
path part mask, a format or path spec (`PathSpec spec`, "the format specification language"), a calculation's
requirements, a section of a published standard ("RFC 1952 section 2.3"), a variable named spec
in code and an argument named spec in a call a comment shows ("Number(text, spec)"), a quoted
atom or resource name ("#123") and a colour ("color: #000").

    tools/word-check.py [ROOT]       checks the files of the tree at ROOT (default: the work tree):
                                     those git tracks and the new ones it does not ignore
    tools/word-check.py --self-test  checks the check: 0 on clean files, 1 on planted references

Answers 0 when nothing is found, 1 (with the places listed) when something is. To quiet a case,
say what the code does instead; a line where the system's own word is meant and the pattern
cannot tell (a value format's "the specification") is listed in ALLOWED with its file and its
words, as narrowly as it stands."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checklib  # noqa: E402

# A section reference: a numbered section, a section that says or lists something, one named by
# an article or a qualifier in running text, a numbered piece of the requirements.
TEXT = [
    re.compile(r"\b[Pp]arts?\s+\d+(\.\d+)+\b"),
    re.compile(r"\bParts?('s|s')?\s+(says?|asks?|lists?|gives?|wants?|requires?|describes?|specif\w*)\b"),
    re.compile(r"\b(the|a|this|that|these|those|each|every|its|their|our|filter|later|earlier|other|"
               r"which|whose|per|several|some|both)\s+Parts?('s|s')?(?=[\s.,;:)'])"),
    re.compile(r"\(Parts?\s+of\b"),
    re.compile(r"(?<=[a-z])(The|Per|Each)Parts?(?=[A-Z_(]|\b)"),
    re.compile(r"\bpiece[-_ ]?\d\d\b", re.I),
    re.compile(r"\bthe\s+spec(ification)?\s+(says?|asks?|lists?|gives?|wants?|requires?)\b", re.I),
    re.compile(r"\b(per|in|by)\s+the\s+spec\b", re.I),
    re.compile(r"\bwork\s+items?\b", re.I),
    # The text itself: "spec:" as a label, the spec or specification named by an article, the
    # requirements, a numbered section of something other than a published standard.
    re.compile(r"\bspecs?:(?!:)", re.I),
    re.compile(r"\b(the|this|that|our|per|see|from|in|by|to)\s+specs?\b(?![\w(\[-]|'(?!s\b)|\.\w|\s+(strings?|text|letters?)\b)",
               re.I),
    re.compile(r"\bthe\s+specifications?\b", re.I),
    re.compile(r"\bthe\s+requirements\b(?!\s+of\s+(a|an|each|its|every)\b)", re.I),
    re.compile(r"\brequirements?\s+(text|document)s?\b", re.I),
    re.compile(r"\bsections?\s+\d+(\.\d+)+", re.I),
    re.compile(r"\bissues?\s+#?\d+\b", re.I),
    # A numbered section of the text or the requirements ("spec 3.2", "requirement 3.2", "§3.2"),
    # a work item by its number ("#127"; a quoted "#123" is a resource or atom name, and a
    # property's "color: #000" a colour).
    re.compile(r"\b(specs?|specifications?)\s+\d+(\.\d+)+", re.I),
    re.compile(r"\brequirements?\s+\d+(\.\d+)+", re.I),
    re.compile(r"§\s*\d+"),
    re.compile(r"#(?<![\w&#\"'/\\:]#)(?<!: #)\d{1,6}\b(?![\"'\w])"),
]
# The standards a section number may be of.
STANDARD = re.compile(r"\b(RFC|ISO|IEC|ECMA|IEEE|POSIX|ITU|ANSI|W3C|Unicode|OpenType|TrueType|PostScript|PDF|PNG|"
                      r"JPEG|JFIF|TIFF|ZIP|SQL|IPP|ICCCM|EWMH|X11)\b")
# The words a line must hold for each pattern to be tried on it (lower case): most files hold
# none, and the patterns are then not run over them.
KEYS = ["part", "part", "part", "part", "part", "piece", "spec", "spec", "work", "spec", "spec", "spec",
        "requirement", "requirement", "section", "issue", "spec", "requirement", "§", "#"]
# A pattern without its word would never be tried: the two lists go together.
assert len(KEYS) == len(TEXT), "a word of KEYS for each pattern of TEXT"
SECTION = next(rx for rx in TEXT if rx.pattern.startswith(r"\bsections?"))
# File names: a numbered piece or section, the spec or the requirements themselves.
NAME = [re.compile(r"(^|[/_.-])(piece|part)[-_]?\d+([._-]\d+)*([/_.-]|$)", re.I),
        re.compile(r"(^|[/_.-])(specs?|specifications?|requirements?)([/_.-]|$)", re.I)]
# The bare word in a comment or a text file ("// spec", "see spec", "(spec)"). In code a variable
# is named spec (`PathSpec spec`, `spec.width`), a comment may speak of a format's spec string,
# and one may name such an argument in a call it shows ("Number(text, spec)"): the word as an
# argument (after a call's parenthesis or a comma, or at the start of a comment line that goes
# on with the list, and before a comma or parenthesis), or in backticks, passes.
BARE = re.compile(r"(?<![\w.>:-])specs?\b(?![\w(\[-]|\.\w|::|\s+(strings?|text|letters?)\b)", re.I)
ARGUMENT = re.compile(r"(?:\w\(|,|^\s*(?://|/?\*|#))\s*$")
C_LIKE = (".cpp", ".h", ".hpp", ".inc", ".c", ".cc", ".rc", ".js", ".css")
HASH_COMMENTS = (".py", ".sh", ".cmake", "CMakeLists.txt", ".toml", ".cfg", ".ini")
TEXTS = (".md", ".rst", ".txt")


def comment_at(path, line):
    """Where the comment of line starts (its whole line in a text file), or -1 when it holds none."""
    if path.endswith(TEXTS) and not path.endswith(HASH_COMMENTS):
        return 0
    if path.endswith(C_LIKE):
        if line.lstrip().startswith(("*", "/*")):
            return 0
        at = line.find("//")
        while at >= 0 and line.count('"', 0, at) % 2:
            at = line.find("//", at + 2)
        return at
    if path.endswith(HASH_COMMENTS):
        at = line.find("#")
        while at >= 0 and (line.count('"', 0, at) % 2 or line.count("'", 0, at) % 2):
            at = line.find("#", at + 1)
        return at
    return -1


def bare_words(path, lines, found):
    """Adds to found (line number -> (words, line)) each comment or text line that names the text
    by the bare word."""
    for n, line in enumerate(lines, 1):
        if n in found or "spec" not in line.lower():
            continue
        at = comment_at(path, line)
        if at < 0:
            continue
        for m in BARE.finditer(line, at):
            if ARGUMENT.search(line, 0, m.start()) and re.match(r"\s*[,)]", line[m.end():]):
                continue
            if line.count("`", 0, m.start()) % 2:
                continue
            found[n] = (m.group(0), line)
            break


# Lines where "the specification" is a value format's or a file name pattern's: file, words.
ALLOWED = {
    "kelrun/DB/enumstruct.cpp": ["match the specification, each"],
    "kelrun/RTL/strings.cpp": ["with the specification's case and alignment letters"],
    "kelrun/RTL/valerror.cpp": ["the value, the specification and the format error's text"],
    "kelrun/tests/text_forms_test.cpp": ["parsed by the specification; blank arguments"],
    "xferlink/text.cpp": ["text driver, with the specification", "The specification's layout over the destination"],
}


def refused(path, text):
    """(line number, words, line) of each line of text that refers to the text or the tracker.
    Each pattern looks within one line: a match across lines is looked for again in each of them."""
    found = {}
    lower = text.lower()
    for key, rx in zip(KEYS, TEXT):
        if key not in lower:
            continue
        for m in rx.finditer(text):
            start = text.rfind("\n", 0, m.start()) + 1
            end = text.find("\n", m.end())
            first = text.count("\n", 0, start) + 1
            for n, line in enumerate(text[start:end if end >= 0 else len(text)].split("\n"), first):
                hit = rx.search(line) if "\n" in m.group(0) else m
                if not hit or n in found or rx is SECTION and STANDARD.search(line):
                    continue
                if any(a in line for a in ALLOWED.get(path, ())):
                    continue
                found[n] = (hit.group(0), line)
    if "spec" in lower:
        bare_words(path, text.split("\n"), found)
    return [(n, words, line) for n, (words, line) in sorted(found.items())]


def check(root):
    found = []
    for path in checklib.files(root):
        # The tracker's own files may name work items and sections.
        if path.startswith("issues/"):
            continue
        # This file spells out what it looks for.
        if path == "tools/word-check.py":
            continue
        named = next((m for m in (rx.search(path) for rx in NAME) if m), None)
        if named:
            found.append(f"{path}: file name: \"{named.group(0).strip('/_.-')}\"")
        full = os.path.join(root, path)
        try:
            with open(full, "rb") as f:
                data = f.read()
        except OSError:
            continue
        if b"\0" in data:
            continue  # images, resource libraries and other binary files
        for n, words, line in refused(path, data.decode("utf-8", "replace")):
            found.append(f"{path}:{n}: \"{words}\": {line.strip()[:120]}")
    return checklib.report(found, f"word check: {len(found)} reference(s) to requirement sections or work items; "
                             "say what the code does instead")


def self_test():
    clean = {
        "statusbar.cpp": "// Each part of the bar is drawn in turn.\nstruct Part { int right; };\n"
                         "const Part& p = parts[0];\n",
        "names_test.cpp": 'EXPECT_EQ(Names(), (std::vector<std::string>{"Orders", "Parts"}));\n',
        "pathutil.h": "// Part masks of parsing and merging.\n",
        "README.md": "Path specifications and the format specification language.\n",
        # The system's own specs, requirements and sections, and words that hold "spec".
        "fmt/fmtparse.cpp": "PathSpec spec{};\nfor (const auto& spec : specs) Compile(spec);\n"
                            "// Special keys; inspect the respective field; specify the spec string.\n"
                            "// The requirements of a field put in order; the requirement's number.\n",
        "codec/inflate.cpp": "// The stored block of RFC 1951 section 3.2.4.\n// The PNG section 11.2.2 chunk.\n",
        "kelrun/RTL/strings.cpp": "// The text with the specification's case and alignment letters applied.\n",
        "styles/site.css": ".special { color: red; }\na { color: #127; }\n",
        # Code's own spec, an argument named in a comment, an atom's or resource's "#123".
        "kelrun/RTL/numprocs.h": "// A text parsed by a format (Date(text,\n// spec), Number(text, spec)): the result.\n"
                                 "// Fills `spec` from the text.\nFormatSpec spec = Parse(spec.text);\n"
                                 "auto s = fmt::spec::Parse(x);  // the spec string's letters\n",
        "platform/win32/user/atoms.cpp": "// Integer atoms (\"#123\" names 123) and \"#32768\".\n#include <vector>\n"
                                         "#define MAX 3\nint a = b[1]; // see 3.2 of the table\n",
        "tools/loader.py": "spec = importlib.util.spec_from_file_location(name, path)  # the module's\n",
        "CMakeLists.txt": "set(spec \"a\")\n",
    }
    # The planted words are put together here, so that this file does not hold them itself.
    sec, pc, sp, req = "Pa" + "rt", "pie" + "ce", "sp" + "ec", "require" + "ments"
    planted = [
        ("a.cpp", f"// As {sec} 10.104 asks, the cursor stays.\n"),
        ("b.h", f"// The filter {sec}s' entry points.\n"),
        ("c_test.cpp", f"  int n = -1;  // when the {sec} says\n"),
        ("d.md", f"Built from {pc}-07.\n"),
        ("e.cpp", "// Left for issue 41.\n"),
        ("f.cpp", "// Fills the items (Part of the window record).\n"),
        ("g_test.cpp", "TEST_F(CompilerTest, MessagesOfThePartsEdgeCases) {}\n"),
        ("part_10_104_test.cpp", "// A test.\n"),
        ("h.cpp", f"// {sp}: the cursor stays on the record.\n"),
        ("i.h", f"// Built as section 3.2 of the {req} says.\n"),
        ("j_test.cpp", f"  // As {sp}ified in the {sp}, the row is kept.\n"),
        ("k.md", f"The {sp}ification lists the menus.\n"),
        ("l.cpp", f"// Follows the {req}: a blank field is null.\n"),
        ("m.cpp", f"// See {sec.lower()} 18.105 for the order.\n"),
        ("n.py", f"# The numbers of {sp.upper()}: kept.\n"),
        ("fmt/more.cpp", f"// The text with the {sp}ification's case kept, as noted.\n"),
        ("docs/" + sp + "/menus.md", "The menus.\n"),
        ("tests/" + req + "_test.cpp", "// A test.\n"),
        ("o.cpp", f"// Kept as the {sp}'s table lists.\n"),
        ("p.cpp", f"// The row order: see the {sp}.\n"),
        ("p.md", f"The {sp.capitalize()}.\n"),
        ("q.cpp", f"// Blank is null ({sp} 3.2).\n"),
        ("r.h", f"// As requirement 3.2 has it.\n"),
        ("s.cpp", "// The cursor stays (\u00a73.2).\n"),
        ("t.cpp", "int n = 0;  // left for #127\n"),
        ("u.py", "x = 1  # see #127\n"),
        ("v.cpp", f"// {sp}\nint n = 0;\n"),
        ("w.cpp", f"  /* {sp.capitalize()} */ int n = 0;\n"),
        ("x.md", f"Built as the {sp}s list.\n"),
        ("y.cpp", f"// Kept as {sp}s ask.\n"),
        ("notes.txt", f"Menus kept ({sp}).\n"),
        ("CMakeLists.txt", f"add_test(NAME a COMMAND a)  # {sp}\n"),
    ]
    failures = checklib.self_test(check, clean, planted, "word check", "references")
    # A file name is reported once, with its word.
    answer, output = checklib.run_in_scratch(check, {**clean, f"{sp}/{pc}-07.md": "Text.\n"}, capture=True)
    if output.count(f"{sp}/{pc}-07.md") != 1 or f'file name: "{pc}-07"' not in output:
        print(f"word check self-test: the file name is not reported once with its word:\n{output}", file=sys.stderr)
        return 1
    return failures


if __name__ == "__main__":
    checklib.main(check, self_test, __file__)
