#!/usr/bin/env python3
"""Checks that every record of sdk/models/<family>.h is compiled once, in sdk/models/<family>.cpp
or a part of it: a file <family>_<part>.cpp beside it that is no family of its own (no
<family>_<part>.h), for a header whose records are too many for one unit to compile quickly.

A record's header declares the struct and its reader and writer, `extern`
(VURO_SDK_EXTERN_CODEC); its member table (a specialisation of sdk::record_table) and the
compiled reader and writer (VURO_SDK_CODEC) are in the family's .cpp, or the table in a header
sdk/models/<name>_table.h that the .cpp includes, for a table that another reader builds on. A
table in the family's header is read and instantiated by every unit that includes it; a record
missing from the header is compiled again in every unit that reads it; one missing from the
.cpp fails the link of every program that reads it. Exit status 1 and one line per fault.

  usage: check-record-codecs.py [--self-test]
"""
import pathlib
import re
import sys

STRUCT = re.compile(r"^struct (\w+)\b[^;{]*\{", re.M)
EXTERN = re.compile(r"^VURO_SDK_EXTERN_CODEC\((\w+)\)", re.M)
COMPILED = re.compile(r"^VURO_SDK_CODEC\((\w+)\)", re.M)
TABLE = re.compile(r"^(?:inline )?constexpr auto record_table<(\w+)> =", re.M)
INCLUDED_TABLE = re.compile(r'^#include "sdk/models/(\w+_table)\.h"', re.M)


def tables_in_header(header_text):
    """The structs of a header that hold their member table themselves."""
    names = []
    for match in STRUCT.finditer(header_text):
        end = header_text.find("\n};", match.end())
        if end >= 0 and "json_record" in header_text[match.end():end]:
            names.append(match.group(1))
    return names


def faults(name, header_text, source_text):
    externs = EXTERN.findall(header_text)
    compiled = COMPILED.findall(source_text) if source_text is not None else []
    tables = TABLE.findall(source_text) if source_text is not None else []
    out = []
    for record in tables_in_header(header_text):
        out.append(f"{name}.h: record {record} holds its member table: it belongs in {name}.cpp (record_table)")
    for record in externs:
        if record not in compiled:
            out.append(f"{name}.cpp: record {record} has no VURO_SDK_CODEC({record})")
        count = tables.count(record)
        if count == 0:
            out.append(f"{name}.cpp: record {record} has no member table (record_table<{record}>)")
        elif count > 1:
            out.append(f"{name}.cpp: record {record} has {count} member tables")
    for record in sorted(set(compiled) | set(tables)):
        if record not in externs:
            out.append(f"{name}: VURO_SDK codec or table of {record}, which {name}.h does not declare "
                       f"with VURO_SDK_EXTERN_CODEC")
    return out


def self_test():
    header = (
        "struct A {\n    int x;\n};\n"
        "struct B {\n    int y;\n};\n"
        "VURO_SDK_EXTERN_CODEC(A)\nVURO_SDK_EXTERN_CODEC(B)\n"
    )
    tables = 'constexpr auto record_table<A> = record("A");\nconstexpr auto record_table<B> = empty_record<B>("B");\n'
    codecs = "VURO_SDK_CODEC(A)\nVURO_SDK_CODEC(B)\n"
    assert faults("f", header, tables + codecs) == []
    missing = faults("f", header, tables + "VURO_SDK_CODEC(A)\n")
    assert missing == ["f.cpp: record B has no VURO_SDK_CODEC(B)"], missing
    no_table = faults("f", header, tables.splitlines()[0] + "\n" + codecs)
    assert no_table == ["f.cpp: record B has no member table (record_table<B>)"], no_table
    twice = faults("f", header, tables + tables.splitlines()[0] + "\n" + codecs)
    assert twice == ["f.cpp: record A has 2 member tables"], twice
    in_header = header.replace("    int y;\n", "    int y;\n    static constexpr auto json_record = sdk::record(\"B\");\n")
    held = faults("f", in_header, tables + codecs)
    assert held == ["f.h: record B holds its member table: it belongs in f.cpp (record_table)"], held
    stray = faults("f", header, tables + codecs + "VURO_SDK_CODEC(Gone)\n")
    assert stray == ["f: VURO_SDK codec or table of Gone, which f.h does not declare with VURO_SDK_EXTERN_CODEC"], stray
    print("check-record-codecs: self-test passed")


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        return 0
    root = pathlib.Path(__file__).resolve().parent.parent
    models = root / "sdk" / "models"
    found = []
    for header in sorted(models.glob("*.h")):
        if header.stem.endswith("_table"):
            continue
        source = header.with_suffix(".cpp")
        parts = [part for part in sorted(models.glob(header.stem + "_*.cpp")) if not part.with_suffix(".h").exists()]
        sources = ([source] if source.exists() else []) + parts
        texts = [s.read_text() for s in sources]
        for text in list(texts):
            for table_header in INCLUDED_TABLE.findall(text):
                texts.append((models / f"{table_header}.h").read_text())
        source_text = "\n".join(texts) if sources else None
        found += faults(str(header.relative_to(root))[:-2], header.read_text(), source_text)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
