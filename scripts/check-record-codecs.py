#!/usr/bin/env python3
"""Checks that every record of sdk/models/<family>.h is compiled once, in sdk/models/<family>.cpp
or a part of it: a file <family>_<part>.cpp beside it that is no family of its own (no
<family>_<part>.h), for a header whose records are too many for one unit to compile quickly.

A record's reader and writer are declared `extern` in its header (VURO_SDK_EXTERN_CODEC) and
compiled in the family's .cpp (VURO_SDK_CODEC). A record missing from the header is compiled
again in every unit that reads it; one missing from the .cpp fails the link of every program
that reads it. Exit status 1 and one line per fault when a list misses a record or names one
that the header does not declare.

  usage: check-record-codecs.py [--self-test]
"""
import pathlib
import re
import sys

STRUCT = re.compile(r"^struct (\w+)\b[^;{]*\{", re.M)
EXTERN = re.compile(r"^VURO_SDK_EXTERN_CODEC\((\w+)\)", re.M)
COMPILED = re.compile(r"^VURO_SDK_CODEC\((\w+)\)", re.M)


def records(header_text):
    """The names of the structs in a header that declare a member table."""
    names = []
    for match in STRUCT.finditer(header_text):
        end = header_text.find("\n};", match.end())
        if end >= 0 and "json_record" in header_text[match.end():end]:
            names.append(match.group(1))
    return names


def faults(name, header_text, source_text):
    declared = records(header_text)
    externs = EXTERN.findall(header_text)
    compiled = COMPILED.findall(source_text) if source_text is not None else []
    out = []
    for record in declared:
        if record not in externs:
            out.append(f"{name}.h: record {record} has no VURO_SDK_EXTERN_CODEC({record})")
        if record not in compiled:
            out.append(f"{name}.cpp: record {record} has no VURO_SDK_CODEC({record})")
    for record in sorted(set(externs) | set(compiled)):
        if record not in declared:
            out.append(f"{name}: VURO_SDK codec of {record}, which {name}.h does not declare")
    return out


def self_test():
    header = (
        "struct A {\n    int x;\n    static constexpr auto json_record = sdk::record(\"A\");\n};\n"
        "struct Plain {\n    int y;\n};\n"
        "struct B {\n    static constexpr auto json_record = sdk::empty_record<B>(\"B\");\n};\n"
        "VURO_SDK_EXTERN_CODEC(A)\nVURO_SDK_EXTERN_CODEC(B)\n"
    )
    assert records(header) == ["A", "B"], records(header)
    assert faults("f", header, "VURO_SDK_CODEC(A)\nVURO_SDK_CODEC(B)\n") == []
    missing = faults("f", header, "VURO_SDK_CODEC(A)\n")
    assert missing == ["f.cpp: record B has no VURO_SDK_CODEC(B)"], missing
    no_extern = faults("f", header.replace("VURO_SDK_EXTERN_CODEC(B)\n", ""), "VURO_SDK_CODEC(A)\nVURO_SDK_CODEC(B)\n")
    assert no_extern == ["f.h: record B has no VURO_SDK_EXTERN_CODEC(B)"], no_extern
    stray = faults("f", header, "VURO_SDK_CODEC(A)\nVURO_SDK_CODEC(B)\nVURO_SDK_CODEC(Gone)\n")
    assert stray == ["f: VURO_SDK codec of Gone, which f.h does not declare"], stray
    print("check-record-codecs: self-test passed")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return 0
    root = pathlib.Path(__file__).resolve().parent.parent
    found = []
    for header in sorted((root / "sdk" / "models").glob("*.h")):
        source = header.with_suffix(".cpp")
        parts = [part for part in sorted(header.parent.glob(header.stem + "_*.cpp")) if not part.with_suffix(".h").exists()]
        sources = ([source] if source.exists() else []) + parts
        source_text = "\n".join(s.read_text() for s in sources) if sources else None
        found += faults(str(header.relative_to(root))[:-2], header.read_text(), source_text)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
