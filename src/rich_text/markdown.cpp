/*
 * Turns Markdown into blocks on two levels. parse_blocks walks the lines, takes quote marks, a
 * list marker and heading hashes off the front, and hands what is left to parse_inline, which
 * appends characters with their marks to the block. parse_inline calls itself for the inside of
 * links and emphasis, passing a style with the new mark added. Inline syntax that doesn't close
 * falls through the branches and ends up as literal text.
 */
#include "rich_text/markdown.h"

#include <charconv>
#include <optional>

#include "rich_text/unicode.h"

namespace rich_text::markdown {

namespace {
bool begins(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The lines are views into `text`. "a\n" gives "a" and an empty last line, and empty text gives
// one empty line. A '\r' is dropped just before a '\n', so a last line without '\n' keeps it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_ascii_punctuation(char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool contains_white_space(std::string_view text) {
    for (size_t at = 0; at < text.size(); at += unicode::sequence_length(static_cast<unsigned char>(text[at])))
        if (unicode::is_white_space(unicode::decode_at(text, at))) return true;
    return false;
}

std::optional<char32_t> last_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return unicode::decode_at(text, unicode::previous_boundary(text, text.size()));
}

// Adds one CharInfo per character, not per byte, which keeps chars in step with text: "é" adds two
// bytes but one entry.
void append(Block& target, std::string_view text, const CharInfo& info) {
    target.text.append(text);
    target.chars.insert(target.chars.end(), unicode::char_count(text), info);
}

struct Emphasis {
    std::string_view delimiter;
    const char* mark;
};
// Rows are tried from top to bottom and the first that finds a closing delimiter wins.
constexpr Emphasis emphasis[] = {{"**", "bold"}, {"__", "bold"}, {"~~", "strike"}, {"*", "italic"}, {"_", "italic"}};

// The start of the closing delimiter for an opening at `open`, or npos.
size_t find_closing(std::string_view s, size_t open, std::string_view d) {
    const size_t k = d.size();
    // Starting one byte past the first inner byte means a span is never empty: for "**a**" the
    // search begins at 3, where the closing pair is.
    size_t from = open + k + 1;
    while (from < s.size()) {
        const size_t at = s.find(d, from);
        if (at == std::string_view::npos) return at;
        const bool white_before = unicode::is_white_space(unicode::decode_at(s, unicode::previous_boundary(s, at)));
        if (k == 2) {
            if (!white_before) return at;
            from = at + 2;
            continue;
        }
        // A single delimiter skips doubled ones, so in "*a **b** c*" the search passes the pairs
        // at 3 and 6 and closes at 10, leaving the bold span inside the italic one.
        const bool same_after = at + 1 < s.size() && s[at + 1] == d[0];
        if (!white_before && !same_after) return at;
        from = at + (same_after ? 2 : 1);
    }
    return std::string_view::npos;
}
}  // namespace

// A branch that consumes text moves `i` and continues; otherwise the last step takes one
// character, so the loop advances each time. `previous` is the last content character, not the
// markup around it, and serves the test for "_".
void parse_inline(std::string_view s, const CharInfo& cur, Block& target, size_t depth) {
    // Spans nested deeper than this are read as literal text, which bounds the recursion.
    constexpr size_t max_nesting = 32;
    // At the limit brackets and emphasis are literal, while code spans, bare addresses and escapes
    // still work because they don't recurse.
    const bool nest = depth < max_nesting;
    std::optional<char32_t> previous;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (nest && c == '[') {
            // The text runs to the first "](" and the address to the first ')' after it. White
            // space in the address makes the bracket literal.
            const size_t middle = s.find("](", i + 1);
            if (middle != std::string_view::npos) {
                const size_t close = s.find(')', middle + 2);
                if (close != std::string_view::npos) {
                    const std::string_view address = s.substr(middle + 2, close - middle - 2);
                    if (!contains_white_space(address)) {
                        const std::string_view text = s.substr(i + 1, middle - i - 1);
                        parse_inline(text, cur.with_mark(Mark::link(std::string(address))), target, depth + 1);
                        previous = last_char(text);
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        if (c == '`') {
            const size_t close = s.find('`', i + 1);
            if (close != std::string_view::npos && close != i + 1) {
                const std::string_view code = s.substr(i + 1, close - i - 1);
                // Code is copied raw and drops the surrounding marks: in "**a `b`**" the b is code
                // but not bold.
                append(target, code, CharInfo{{Mark{"code"}}, std::nullopt});
                previous = last_char(code);
                i = close + 1;
                continue;
            }
        }
        // Inside a link's text a bare address stays plain, as with_mark would replace the outer
        // link's address with this one.
        if (!cur.has_mark("link") && (begins(s.substr(i), "https://") || begins(s.substr(i), "http://"))) {
            size_t end = i;
            while (end < s.size() && !unicode::is_white_space(unicode::decode_at(s, end)))
                end += unicode::sequence_length(static_cast<unsigned char>(s[end]));
            std::string_view address = s.substr(i, end - i);
            while (!address.empty() && std::string_view(",.!):;?").find(address.back()) != std::string_view::npos)
                address.remove_suffix(1);
            append(target, address, cur.with_mark(Mark::link(std::string(address))));
            previous = last_char(address);
            i += address.size();
            if (!address.empty()) continue;
        }
        bool taken = false;
        for (const Emphasis& row : emphasis) {
            if (!nest) break;
            const std::string_view d = row.delimiter;
            const size_t k = d.size();
            if (!begins(s.substr(i), d) || i + k >= s.size()) continue;
            const char32_t after = unicode::decode_at(s, i + k);
            if (unicode::is_white_space(after)) continue;
            if (k == 1 && s[i + k] == d[0]) continue;
            // An underscore inside a word opens nothing, so "snake_case_name" keeps both of its
            // underscores.
            if (d[0] == '_' && previous && unicode::is_alphanumeric(*previous)) continue;
            const size_t close = find_closing(s, i, d);
            if (close == std::string_view::npos) continue;
            const std::string_view inner = s.substr(i + k, close - i - k);
            parse_inline(inner, cur.with_mark(Mark{row.mark}), target, depth + 1);
            previous = last_char(inner);
            i = close + k;
            taken = true;
            break;
        }
        if (taken) continue;
        // Taking both bytes at once keeps the escaped character from being tried as an opener.
        if (c == '\\' && i + 1 < s.size() && is_ascii_punctuation(s[i + 1])) {
            append(target, s.substr(i + 1, 1), cur);
            previous = static_cast<char32_t>(s[i + 1]);
            i += 2;
            continue;
        }
        const size_t length = unicode::sequence_length(static_cast<unsigned char>(c));
        append(target, s.substr(i, length), cur);
        previous = unicode::decode_at(s, i);
        i += length;
    }
}

std::vector<std::string_view> fence_body(const std::vector<std::string_view>& lines, size_t start, size_t& next) {
    std::vector<std::string_view> body;
    for (size_t i = start; i < lines.size(); ++i) {
        // Any line that starts with the fence after leading white space closes the block, even
        // with more text behind it.
        if (begins(unicode::trim_start(lines[i]), "```")) {
            next = i + 1;
            return body;
        }
        body.push_back(lines[i]);
    }
    next = lines.size();
    return body;
}

// Copies the outermost `n` list levels of the previous block as continuations, so that a nested
// item stays inside the items above it. Quote levels are passed over and not counted.
void inherit_list_levels(ListPath& path, const ListPath& previous, size_t n) {
    for (const ListLevel& level : previous) {
        if (n == 0) break;
        if (level.kind == ContainerKind::Blockquote) continue;
        path.push_back(ListLevel::continuation(level));
        --n;
    }
}

std::vector<Block> parse_blocks(std::string_view raw) {
    // Text from outside: made valid once, so every later step walks characters the model's way.
    const std::string text = unicode::make_valid_utf8(raw);
    std::vector<Block> out;
    // These views point into `text`, which lives until the return; the blocks take copies.
    const std::vector<std::string_view> lines = split_lines(text);
    size_t li = 0;
    while (li < lines.size()) {
        const std::string_view line = lines[li++];
        const std::string_view t = unicode::trim_start(line);
        const size_t indent = line.size() - t.size();
        // A blank line makes no block, so nesting below still looks at the block before the gap.
        if (t.empty()) continue;
        if (begins(t, "```")) {
            const std::string_view language = unicode::trim(t.substr(3));
            size_t next = li;
            const auto body = fence_body(lines, li, next);
            li = next;
            std::string code;
            for (size_t i = 0; i < body.size(); ++i) {
                if (i > 0) code += '\n';
                code.append(body[i]);
            }
            Block block = Block::with_text(BlockKind::CodeBlock, code);
            if (!language.empty()) block.attrs = Json{{"language", std::string(language)}};
            out.push_back(std::move(block));
            continue;
        }
        ListPath path;
        std::string_view rest = t;
        // Both ">> a" and "> > a" give two quote levels.
        while (!rest.empty() && rest[0] == '>') {
            path.push_back(ListLevel::make(ContainerKind::Blockquote));
            rest.remove_prefix(1);
            if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
            rest = unicode::trim_start(rest);
        }
        std::optional<ListLevel> marker;
        size_t marker_length = 0;
        // The task forms come before the plain bullets, since "- [ ] a" also begins with "- ".
        if (begins(rest, "- [ ] ") || begins(rest, "* [ ] ")) {
            marker = ListLevel::new_item(ContainerKind::TaskList);
            marker_length = 6;
        } else if (begins(rest, "- [x] ") || begins(rest, "- [X] ") || begins(rest, "* [x] ")) {
            marker = ListLevel::new_item(ContainerKind::TaskList);
            marker->checked = true;
            marker_length = 6;
        } else if (begins(rest, "- ") || begins(rest, "* ") || begins(rest, "+ ")) {
            marker = ListLevel::new_item(ContainerKind::BulletList);
            marker_length = 2;
        } else {
            size_t digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
            if (digits > 0 && (begins(rest.substr(digits), ". ") || begins(rest.substr(digits), ") "))) {
                int64_t number = 0;
                const auto [end, error] = std::from_chars(rest.data(), rest.data() + digits, number);
                // A number too large for int64_t gives an error, and the line stays a paragraph
                // with its digits.
                if (error == std::errc() && end == rest.data() + digits) {
                    marker = ListLevel::new_item(ContainerKind::OrderedList);
                    // The start is stored just when it differs from 1, the value list_start falls
                    // back to: "3. a" stores 3 and drops three bytes.
                    if (number != 1) marker->container_attrs = Json{{"start", number}};
                    marker_length = digits + 2;
                }
            }
        }
        if (marker) {
            if (path.empty() && !out.empty()) {
                const ListPath& previous = out.back().list;
                size_t k = 0;
                for (const ListLevel& level : previous)
                    if (level.kind != ContainerKind::Blockquote) ++k;
                // Two bytes of indentation make one level, capped by the list depth of the block
                // before. After "- a", a line "    - b" has 4 / 2 = 2 but one level to inherit, so
                // it lands at depth two. Quoted lines don't nest this way.
                const size_t d = std::min(indent / 2, k);
                if (d > 0) inherit_list_levels(path, previous, d);
            }
            path.push_back(*marker);
            rest.remove_prefix(marker_length);
        }
        const std::string_view trimmed = unicode::trim(rest);
        // The rule is tested after the marker is off, so "- ---" puts a rule inside a list item.
        if (trimmed == "---" || trimmed == "***" || trimmed == "___") {
            out.push_back(Block::make(BlockKind::HorizontalRule, std::move(path)));
            continue;
        }
        size_t hashes = 0;
        while (hashes < rest.size() && rest[hashes] == '#') ++hashes;
        Block block;
        // One or two hashes give level 2 and three to six give level 3. "#tag" and seven hashes
        // stay paragraphs.
        if (hashes >= 1 && hashes <= 6 && hashes < rest.size() && rest[hashes] == ' ') {
            block = Block::make(BlockKind::Heading, std::move(path));
            block.attrs = Json{{"level", hashes <= 2 ? 2 : 3}};
            rest.remove_prefix(hashes + 1);
        } else {
            block = Block::make(BlockKind::Paragraph, std::move(path));
        }
        parse_inline(rest, CharInfo{}, block);
        out.push_back(std::move(block));
    }
    return out;
}

}  // namespace rich_text::markdown
