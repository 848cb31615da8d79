#!/usr/bin/env python3
"""Fails on a QML text size or font family written out by hand outside the kit.

Views draw text in the kit's text styles (`font: Kit.Theme.fonts.caption`, or Kit.Label's `style`),
so that sizes, weights and families change in one place and follow the interface scale. A literal
`font.pixelSize: 13 * s`, `font.pixelSize: 12` or `font.family: "Onest"` in a view bypasses them.
A size computed from something else (`0.4 * face.width`, a style's `pixelSize`) is left alone.

Folders not converted yet are named in scripts/font-literals-allow.txt, one path prefix a line
(relative to the repository; `#` starts a comment). The kit itself defines the styles and is not
checked.

Usage: check-font-literals.py [--self-test] [FILE or FOLDER ...]   (default: the QML folders)
"""

import os
import re
import sys

SOURCE_FOLDERS = ["src", "tests", "bench"]
SKIP_PARTS = {"node_modules", "build"}
ALLOW_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "font-literals-allow.txt")

# A number, alone or times a scale: `13`, `13.5 * s`, `11 * row.s`, `14 * Kit.Theme.scale`,
# `0.875 * Kit.Theme.text_size`, `s * 12`.
SCALE = r"(?:[A-Za-z_]\w*\.)*(?:s|scale|text_size|mono_text_size)"
NUMBER = r"\d+(?:\.\d*)?|\.\d+"
LITERAL_SIZE = re.compile(rf"^\(?\s*(?:{NUMBER})\s*(?:\*\s*{SCALE}\s*)?\)?$|^{SCALE}\s*\*\s*(?:{NUMBER})$")

# `font.pixelSize: v`, or `pixelSize: v` inside `font { … }` or `Qt.font({ … })` on one line.
SIZE_BINDING = re.compile(r"(?<![\w.])font\.pixelSize\s*:\s*([^;\n}]+)")
GROUPED_SIZE = re.compile(r"(?:(?<![\w.])font\s*\{|Qt\.font\s*\(\s*\{)[^}\n]*?(?<![\w.])pixelSize\s*:\s*([^,;\n}]+)")
FAMILY_BINDING = re.compile(r"(?<![\w.])font\.family\s*:\s*[\"'`]")
GROUPED_FAMILY = re.compile(r"(?:(?<![\w.])font\s*\{|Qt\.font\s*\(\s*\{)[^}\n]*?(?<![\w.])family\s*:\s*[\"'`]")


def blank_comments_and_strings(text):
    """The text with comments blanked and the insides of string literals replaced by spaces."""
    out = []
    i, n = 0, len(text)

    def blank(segment):
        return re.sub(r"[^\n]", " ", segment)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(blank(text[i:j]))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(blank(text[i:j]))
            i = j
        elif c in "\"'`":
            j = i + 1
            while j < n and text[j] != c and (c == "`" or text[j] != "\n"):
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + blank(text[i + 1:j - 1]) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check_text(text):
    """(line, message) for each literal size or family in the QML text."""
    clean = blank_comments_and_strings(text)
    problems = []
    for number, line in enumerate(clean.split("\n"), start=1):
        for pattern in (SIZE_BINDING, GROUPED_SIZE):
            for match in pattern.finditer(line):
                if LITERAL_SIZE.match(match.group(1).strip()):
                    problems.append((number, f"literal text size `{match.group(1).strip()}`: use a text style"))
        if FAMILY_BINDING.search(line) or GROUPED_FAMILY.search(line):
            problems.append((number, "literal font family: use a text style or Theme.font_family"))
    return problems


def read_allowed(path):
    if not os.path.exists(path):
        return []
    allowed = []
    with open(path, encoding="utf-8") as f:
        for raw in f:
            entry = raw.split("#", 1)[0].strip()
            if entry.endswith(".qml"):
                allowed.append(entry)  # one file
            elif entry:
                allowed.append(entry.rstrip("/") + "/")
    return allowed


def qml_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_PARTS and not d.startswith("build"))
            for f in sorted(files):
                if f.endswith(".qml"):
                    yield os.path.join(root, f)


# Fixtures: (QML, whether it must be refused).
SELF_TEST = [
    ("Text { font.pixelSize: 13 * row.s }", True),
    ("Text { font.pixelSize: 12 }", True),
    ("Text { font.pixelSize: 13.5 * s }", True),
    ("Text { font.pixelSize: 14 * Kit.Theme.scale }", True),
    ("Text { font.pixelSize: 0.875 * Kit.Theme.text_size }", True),
    ("Text { font.pixelSize: s * 12 }", True),
    ("Text { font.pixelSize: 12; text: a }", True),
    ("Text { font.family: \"Unbounded\" }", True),
    ("Text {\n    font.family: 'JetBrains Mono'\n}", True),
    ("Text { font { pixelSize: 12 * s; weight: Font.Bold } }", True),
    ("Text { font { family: \"Onest\" } }", True),
    ("Item { property font f: Qt.font({ family: t.family, pixelSize: 22 * view.s }) }", True),
    ("Item { property font f: Qt.font({ family: \"Onest\", pixelSize: size }) }", True),
    ("Text { font: Kit.Theme.fonts.caption }", False),
    ("Text { font.pixelSize: 0.4 * face.width }", False),
    ("Text { font.pixelSize: Kit.Theme.fonts.small.pixelSize }", False),
    ("Text { font.pixelSize: Math.max(1, root.size * 0.4) }", False),
    ("Text { font.pixelSize: badge.letter_size }", False),
    ("Text { font.family: Kit.Theme.fonts.body.family }", False),
    ("Text { font.family: Kit.Theme.mono_family }", False),
    ("// font.pixelSize: 12\nItem { }", False),
    ("Text { text: \"font.pixelSize: 12\" }", False),
    ("Item { property real pixelSize: 12 }", False),
    ("Item { property real icon_size: 18 * s }", False),
]


def self_test():
    failures = 0
    for source, refused in SELF_TEST:
        got = bool(check_text(source))
        if got != refused:
            failures += 1
            print(f"self-test: {'missed' if refused else 'wrongly refused'}: {source!r}", file=sys.stderr)
    print(f"check-font-literals self-test: {len(SELF_TEST) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main(argv):
    if argv and argv[0] == "--self-test":
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = argv or [os.path.join(root, d) for d in SOURCE_FOLDERS if os.path.isdir(os.path.join(root, d))]
    allowed = read_allowed(ALLOW_FILE)
    used = set()
    count = 0
    for path in qml_files(paths):
        relative = os.path.relpath(os.path.abspath(path), root).replace(os.sep, "/")
        if relative.startswith("kit/"):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            problems = check_text(f.read())
        prefix = next((a for a in allowed if relative.startswith(a)), None)
        if prefix is not None:
            if problems:
                used.add(prefix)
            continue
        for line, message in problems:
            print(f"{relative}:{line}: {message}")
            count += 1
    if not argv:
        for prefix in allowed:
            if prefix not in used:
                print(f"check-font-literals: {prefix} has no literal sizes or families left; "
                      f"remove it from {os.path.relpath(ALLOW_FILE, root)}")
    if count:
        print(f"check-font-literals: {count} problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
