#!/usr/bin/env python3
"""Fails on a QML `Text` that does not state its `textFormat`.

A `Text` left at its default (AutoText) reads a string that looks like markup as rich text: a task
title `<img src="http://...">` would be drawn as a picture fetched from that address. Text from the
service or another user is shown as plain text, so every `Text` says which format it draws, and
StyledText or RichText is written only where the text is our own markup. The kit's `Label` states
Text.PlainText itself, so a `Label` needs nothing more.

Usage: check-textformat.py [--self-test] [FILE or FOLDER ...]   (default: the QML folders)
"""

import os
import re
import sys

SOURCE_FOLDERS = ["kit", "src", "tests", "bench"]
SKIP_PARTS = {"node_modules", "build"}

# `Text {`, also as an inline component's base or a property's value; not `Text.PlainText`,
# `RichText {`, `someText {` or a qualified `Kit.Text`.
TEXT_OBJECT = re.compile(r"(?<![\w.])Text\s*\{")
TEXT_FORMAT = re.compile(r"(?<![\w.])textFormat\s*:")


def blank_comments_and_strings(text):
    """The text with comments and string literals replaced by spaces (newlines kept)."""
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
            # Template literals may span lines; the other two end at the line's end at the latest.
            while j < n and text[j] != c and (c == "`" or text[j] != "\n"):
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + blank(text[i + 1:j - 1]) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def block_end(text, open_at):
    """The index just past the `}` that closes the `{` at open_at (the text's end if none does)."""
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def states_format(text, open_at, end):
    """Whether the object between open_at and end sets textFormat itself (not in a child)."""
    depth = 0
    i = open_at
    while i < end:
        c = text[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        elif depth == 1 and c == "t" and TEXT_FORMAT.match(text, i):
            return True
        i += 1
    return False


def check_text(source):
    """Problems of one QML text: [(line, message)]."""
    text = blank_comments_and_strings(source)
    problems = []
    for m in TEXT_OBJECT.finditer(text):
        open_at = m.end() - 1
        if not states_format(text, open_at, block_end(text, open_at)):
            line = text.count("\n", 0, m.start()) + 1
            problems.append((line, "a Text without an explicit textFormat (service text is Text.PlainText)"))
    return problems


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
    ("Text { text: title }", True),
    ("Text {\n    objectName: \"title\"\n    text: model.title\n}", True),
    ("Item {\n    Text { text: a }\n    Text { text: b; textFormat: Text.PlainText }\n}", True),
    ("delegate: Text { text: modelData }", True),
    ("component Heading: Text { font.bold: true }", True),
    # The format set on a child or inside a handler is not the Text's own.
    ("Text {\n    Text { textFormat: Text.PlainText }\n}", True),
    ("Text {\n    Component.onCompleted: { textFormat = Text.PlainText }\n}", True),
    ("Text { text: \"textFormat: Text.PlainText\" }", True),
    ("Text { // textFormat: Text.PlainText\n}", True),
    ("Text{text: title}", True),
    ("Text { text: title; textFormat: Text.PlainText }", False),
    ("Text {\n    id: label\n    textFormat: Text.StyledText\n    text: qsTr(\"<b>ours</b>\")\n}", False),
    ("Text {\n    font { pixelSize: 12 }\n    textFormat: rich ? Text.RichText : Text.PlainText\n}", False),
    ("Label { text: title }", False),
    ("Kit.Label { text: title }", False),
    ("RichText { }\nFooText { }", False),
    ("Item { property int f: Text.PlainText }", False),
    ("Item { objectName: \"Text {\" }", False),
    ("/* Text { text: a } */ Item { }", False),
    ("Item { text: `a ${b} Text {` }", False),
]


def self_test():
    failures = 0
    for source, refused in SELF_TEST:
        got = bool(check_text(source))
        if got != refused:
            failures += 1
            print(f"self-test: {'missed' if refused else 'wrongly refused'}: {source!r}", file=sys.stderr)
    print(f"check-textformat self-test: {len(SELF_TEST) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main(argv):
    if argv and argv[0] == "--self-test":
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = argv or [os.path.join(root, d) for d in SOURCE_FOLDERS if os.path.isdir(os.path.join(root, d))]
    count = 0
    for path in qml_files(paths):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line, message in check_text(f.read()):
                print(f"{os.path.relpath(path, root)}:{line}: {message}")
                count += 1
    if count:
        print(f"check-textformat: {count} problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
