#!/usr/bin/env python3
"""Fails on a lambda or a braced temporary written inside the operand of a co_await.

GCC 12 destroys the members of an aggregate-initialised temporary made inside a co_await
expression twice: a lambda's captures (`co_await [p] { ... }()`, `co_await f([p] { ... })`),
`co_await Awaitable{...}`, `co_await typename T::Awaitable{...}`, `co_await f(Request{...})` and
`co_await f({...})` when the parameter is an aggregate. Braced lists given to a class with constructors (`std::vector`, `QString`) come
out right, but the type cannot be seen from here, so every `{` in the operand is refused: make
the value in a statement of its own and await that, or pass it with parentheses.

Usage: check-coawait.py [--self-test] [FILE or FOLDER ...]   (default: the source folders)
"""

import os
import re
import sys

SOURCE_FOLDERS = ["src", "sdk", "kit", "query_cache", "crdt", "tests", "bench", "locales"]
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
SKIP_PARTS = {"node_modules", "build"}

TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<number>\.?[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*)
  | (?P<op>::|->\*?|\+\+|--|<<=?|>>=?|[<>!=]=|&&|\|\||\.\.\.|[-+*/%&|^~!=<>?:;,.(){}\[\]#])
  | (?P<other>.)
    """,
    re.VERBOSE | re.DOTALL,
)


def blank_comments_and_literals(text):
    """The text with comments, string and character literals replaced by spaces (newlines kept)."""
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
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")
                                                         or text[i - 1] in "uU8L"):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + blank(text[i + 1:end - 1]) + '"')
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and (i + 1 < n and text[i + 1].isalnum()) \
                    and re.match(r"[0-9]", _last_number_start(text, i)):
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + blank(text[i + 1:j - 1]) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _last_number_start(text, i):
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_'."):
        j -= 1
    return text[j:i]


def tokenize(text):
    """(kind, value, line) for every token but whitespace and preprocessor lines."""
    tokens = []
    line = 1
    at_line_start = True
    skip_directive = False
    previous = ""
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        value = m.group()
        if kind == "ws":
            newlines = value.count("\n")
            if newlines:
                # A directive ends at a newline that no backslash continues.
                if skip_directive and previous != "\\":
                    skip_directive = False
                at_line_start = True
            line += newlines
            continue
        if at_line_start and value == "#":
            skip_directive = True
        at_line_start = False
        previous = value
        if not skip_directive:
            tokens.append((kind, value, line))
    return tokens


CLOSING = {"(": ")", "[": "]", "{": "}"}
PREFIX_OPS = {"*", "&", "!", "~", "-", "+", "++", "--", "co_await", "::"}


def match(tokens, i):
    """The index after the bracket that closes tokens[i]."""
    opening = tokens[i][1]
    closing = CLOSING[opening]
    depth = 0
    while i < len(tokens):
        v = tokens[i][1]
        if v == opening:
            depth += 1
        elif v == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def skip_template_arguments(tokens, i):
    """The index after `<...>` starting at tokens[i], or i when it does not look like template arguments."""
    depth = 0
    j = i
    while j < len(tokens):
        v = tokens[j][1]
        if v in ("(", "["):
            j = match(tokens, j)
            continue
        if v in (";", "{", "}", "&&", "||", ")", "]"):
            return i
        if v == "<":
            depth += 1
        elif v == ">":
            depth -= 1
        elif v == ">>":
            depth -= 2
        if depth <= 0:
            return j + 1 if depth == 0 else i
        j += 1
    return i


def operand_end(tokens, i):
    """The index after the operand (a unary expression) of the co_await whose operand starts at i."""
    n = len(tokens)
    while i < n and tokens[i][1] in PREFIX_OPS:
        i += 1
    if i >= n:
        return i
    # `typename` names the type of a braced or parenthesised temporary (`typename T::Awaitable{...}`).
    if tokens[i][1] == "typename":
        i += 1
        while i < n and tokens[i][1] == "::":
            i += 1
        if i >= n:
            return i
    kind, v, _ = tokens[i]
    # The primary expression.
    if v == "(" or v == "{":
        i = match(tokens, i)
    elif v == "[":
        # A lambda: [captures] <template params> (params) specifiers -> type { body }
        i = match(tokens, i)
        while i < n and tokens[i][1] != "{" and tokens[i][1] != ";":
            i = match(tokens, i) if tokens[i][1] in ("(", "[") else i + 1
        if i < n and tokens[i][1] == "{":
            i = match(tokens, i)
    elif kind in ("name", "number"):
        i += 1
        if i < n and tokens[i][1] == "<":
            i = skip_template_arguments(tokens, i)
    else:
        return i + 1
    # Postfix parts: calls, subscripts, braced initialisers, members, scope.
    while i < n:
        v = tokens[i][1]
        if v in ("(", "[", "{"):
            i = match(tokens, i)
        elif v in (".", "->", "::") and i + 1 < n and tokens[i + 1][0] == "name":
            i += 2
            # `X::template Y<...>`, `x.template get<...>`: the name comes after the keyword.
            if tokens[i - 1][1] == "template" and i < n and tokens[i][0] == "name":
                i += 1
            if i < n and tokens[i][1] == "<":
                i = skip_template_arguments(tokens, i)
        elif v in ("++", "--"):
            i += 1
        else:
            break
    return i


def is_lambda_start(tokens, j, start):
    """Whether the `[` at j opens a lambda (not a subscript)."""
    if j == start:
        return True
    before = tokens[j - 1]
    return not (before[0] in ("name", "number") or before[1] in (")", "]", ">"))


def check_text(text):
    """Problems of one source text: [(line, message)]."""
    tokens = tokenize(blank_comments_and_literals(text))
    problems = []
    for i, (kind, v, line) in enumerate(tokens):
        if v != "co_await" or (i > 0 and tokens[i - 1][1] == "operator"):
            continue
        start = i + 1
        end = operand_end(tokens, start)
        found = None
        for j in range(start, end):
            t = tokens[j][1]
            if t == "[" and is_lambda_start(tokens, j, start):
                found = "a lambda"
                break
            if t == "{":
                found = "a braced temporary"
                break
        if found:
            problems.append((line, f"{found} inside a co_await expression (make the awaitable in a statement of its own)"))
    return problems


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_PARTS and not d.startswith("build"))
            for f in sorted(files):
                if f.endswith(SUFFIXES):
                    yield os.path.join(root, f)


# Fixture lines: (source, whether it must be refused).
SELF_TEST = [
    ("auto r = co_await [p = ptr]() { return go(p); }();", True),
    ("co_await [p] { return go(p); }();", True),
    ("auto r = co_await spawn([client] { return get(client); });", True),
    ("auto r = co_await bridge::spawn_network([c = client_]() mutable -> Task<int> { co_return 1; });", True),
    ("co_await Awaitable{ptr, 2};", True),
    ("auto r = co_await save(client, Request{.name = \"x\"});", True),
    ("auto r = co_await save(client, {.name = n});", True),
    ("auto r = co_await std::move(pending).then(Later<int>{});", True),
    ("auto r = co_await client->send(\"GET\", path, {});", True),
    ("const auto r = co_await (co_await outer())(Inner{});", True),
    ("auto r = co_await typename Traits::Awaitable{ptr};", True),
    ("auto r = co_await typename ::ns::Traits<T>::Awaitable{};", True),
    ("auto r = co_await typename T::template Wrap<int>{ptr, 1};", True),
    ("auto r = co_await x.template get<Awaitable>({1});", True),
    ("auto r = co_await typename Traits::Awaitable(ptr); auto v = Value{1};", False),
    ("auto r = co_await bridge::spawn_network(&sdk::projects::list, client_);", False),
    ("auto r = co_await std::move(pending);", False),
    ("auto r = co_await client->send(\"GET\", \"/p/{}/team\");  // { in a string", False),
    ("auto r = co_await items[index];", False),
    ("auto r = co_await tasks.at(0) + Sum{1};", False),
    ("Wrapper w{co_await next(), {1, 2}};", False),
    ("if (co_await ready()) { go(); }", False),
    ("auto r = co_await fetch<std::vector<int>>(id); auto l = [x] { return x; };", False),
    ("/* co_await [p] { }(); */ co_await plain();", False),
    ("auto s = R\"(co_await [x] {})\"; co_await plain();", False),
    ("auto r = co_await QCoro::sleepFor(std::chrono::milliseconds(1'000));", False),
    ("Awaiter operator co_await() { return Awaiter{this}; }", False),
    ("#define AWAIT(x) co_await [x] {}()\nco_await plain();", False),
]


def self_test():
    failures = 0
    for source, refused in SELF_TEST:
        got = bool(check_text(source))
        if got != refused:
            failures += 1
            print(f"self-test: {'missed' if refused else 'wrongly refused'}: {source}", file=sys.stderr)
    print(f"check-coawait self-test: {len(SELF_TEST) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main(argv):
    if argv and argv[0] == "--self-test":
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = argv or [os.path.join(root, d) for d in SOURCE_FOLDERS if os.path.isdir(os.path.join(root, d))]
    count = 0
    for path in source_files(paths):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line, message in check_text(f.read()):
                print(f"{os.path.relpath(path, root)}:{line}: {message}")
                count += 1
    if count:
        print(f"check-coawait: {count} problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
