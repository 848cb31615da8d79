/*
 * Turns Markdown typed at the caret into structure: a prefix at the start of a paragraph becomes a
 * container level, heading, code block or horizontal rule, and a closing delimiter turns the text
 * since its opening into a mark. Both rule functions expect the typed character to be in the
 * block's text already, with the caret offset just behind it. They leave the input block alone and
 * return changed copies with the new caret, or none when no rule matches.
 */
#include "rich_text/shortcuts.h"

#include <charconv>

#include "rich_text/unicode.h"

namespace rich_text::shortcuts {

// The level goes to the end of the path and so becomes the innermost container: "- " typed inside
// a quote gives a bullet item within that quote.
SplitResult wrap_in_level(const Block& block, size_t prefix_length, const ListLevel& level) {
    Block out = block.replace_range(0, prefix_length, "", CharInfo{});
    out.list.push_back(level);
    return SplitResult{{std::move(out)}, 0, 0};
}

SplitResult make_heading(const Block& block, size_t prefix_length, int64_t level) {
    Block out = block.replace_range(0, prefix_length, "", CharInfo{});
    out.kind = BlockKind::Heading;
    out.attrs = Json{{"level", level}};
    return SplitResult{{std::move(out)}, 0, 0};
}

namespace {
bool begins(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Takes one optional sign, then ASCII digits only: "+-3" and "3a" give none. The magnitude is
// parsed before it is negated, so one beyond the largest signed 64-bit value gives none and the
// negation can't overflow.
std::optional<int64_t> read_number(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        const bool negative = text[0] == '-';
        text.remove_prefix(1);
        if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
        auto value = read_number(text);
        if (!value) return std::nullopt;
        return negative ? -*value : *value;
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
}  // namespace

std::optional<SplitResult> block_rule(const Block& block, std::string_view typed, size_t p) {
    // Twelve bytes leave room for ten characters of list number before ". ". Input of more than
    // one byte at a time triggers no rule.
    if (p > 12 || block.kind != BlockKind::Paragraph || typed.size() != 1) return std::nullopt;
    const std::string_view t = block.text;
    if (p > t.size()) return std::nullopt;
    if (typed == "`" && p == 3 && begins(t, "```")) {
        Block out = block.replace_range(0, 3, "", CharInfo{});
        out.kind = BlockKind::CodeBlock;
        for (CharInfo& info : out.chars) info = CharInfo{};
        return SplitResult{{std::move(out)}, 0, 0};
    }
    // The text must be exactly three dashes. The rule keeps the block's path, and the caret moves
    // to the new paragraph behind it (block 1).
    if (typed == "-" && t == "---") {
        Block rule = Block::make(BlockKind::HorizontalRule, block.list);
        Block after = Block::make(BlockKind::Paragraph, next_item_path(block.list));
        return SplitResult{{std::move(rule), std::move(after)}, 1, 0};
    }
    if (typed != " " || p < 2) return std::nullopt;
    const std::string_view prefix = t.substr(0, p);
    if (p == 2) {
        if (prefix == "- " || prefix == "* " || prefix == "+ ")
            return wrap_in_level(block, p, ListLevel::new_item(ContainerKind::BulletList));
        if (prefix == "> ") return wrap_in_level(block, p, ListLevel::make(ContainerKind::Blockquote));
        // One and two hashes both give level 2; only three give level 3.
        if (prefix == "# ") return make_heading(block, p, 2);
    } else if (p == 3) {
        if (prefix == "[] ") return wrap_in_level(block, p, ListLevel::new_item(ContainerKind::TaskList));
        if (prefix == "## ") return make_heading(block, p, 2);
    } else if (p == 4) {
        if (prefix == "[ ] ") return wrap_in_level(block, p, ListLevel::new_item(ContainerKind::TaskList));
        if (prefix == "[x] ") {
            ListLevel level = ListLevel::new_item(ContainerKind::TaskList);
            level.checked = true;
            return wrap_in_level(block, p, level);
        }
        if (prefix == "### ") return make_heading(block, p, 3);
    }
    // Lengths 2 to 4 get here too when nothing above matched. "1. " makes an ordered item without
    // attributes, "7. " adds a start of 7, and ". " alone has no number and gives none.
    if (prefix.substr(p - 2) == ". ") {
        if (const auto number = read_number(prefix.substr(0, p - 2))) {
            ListLevel level = ListLevel::new_item(ContainerKind::OrderedList);
            if (*number != 1) level.container_attrs = Json{{"start", *number}};
            return wrap_in_level(block, p, level);
        }
    }
    return std::nullopt;
}

namespace {
struct Row {
    std::string_view delimiter;
    const char* mark;
};
// Tried in order, so the two-character delimiters must stay ahead of their single-character forms.
constexpr Row rows[] = {{"**", "bold"}, {"__", "bold"}, {"~~", "strike"}, {"`", "code"}, {"*", "italic"}, {"_", "italic"}};

// An opening delimiter counts only at the start of the text or after white space, an opening
// bracket or a quote, so "snake_case_" stays as typed.
bool opening_context_ok(std::string_view t, size_t e) {
    if (e == 0) return true;
    const char32_t before = unicode::decode_at(t, unicode::previous_boundary(t, e));
    if (unicode::is_white_space(before)) return true;
    return before == '(' || before == '[' || before == '{' || before == '"' || before == '\'';
}
}  // namespace

std::optional<InlineRuleResult> inline_rule(const Block& block, size_t c) {
    if (block.kind == BlockKind::CodeBlock) return std::nullopt;
    const std::string_view t = block.text;
    if (c > t.size()) return std::nullopt;
    for (const Row& row : rows) {
        const std::string_view d = row.delimiter;
        const size_t k = d.size();
        if (c < 2 * k || t.substr(c - k, k) != d) continue;
        const std::string_view before_closing = t.substr(0, c - k);
        // Finds the nearest opening that ends at or before the closing delimiter. The length check
        // above keeps this subtraction from wrapping.
        const size_t e = before_closing.rfind(d, before_closing.size() - k);
        if (e == std::string_view::npos) continue;
        const std::string_view content = t.substr(e + k, c - k - (e + k));
        if (!opening_context_ok(t, e)) continue;
        if (content.empty() || unicode::starts_with_white_space(content) || unicode::ends_with_white_space(content))
            continue;
        if (k == 1) {
            if (e + 1 < t.size() && t[e + 1] == d[0]) continue;
            // A single delimiter must not be half of a double one: "**a*" stays plain, so that a
            // second "*" can still complete the bold.
            if (e > 0 && t[e - 1] == d[0]) continue;
        }
        bool blocked = false;
        for (size_t i = block.char_index(e); i < block.char_index(c); ++i)
            if (block.chars[i].inline_node || block.chars[i].has_mark("code")) blocked = true;
        if (blocked) continue;

        // Marks are set while the character indices of the original block still fit the copy; the
        // delimiters go afterwards.
        Block out = block;
        for (size_t i = block.char_index(e + k); i < block.char_index(c - k); ++i) {
            if (std::string_view(row.mark) == "code") {
                out.chars[i] = CharInfo{{Mark{"code"}}, std::nullopt};
            } else {
                out.chars[i] = out.chars[i].with_mark(Mark{row.mark});
            }
        }
        // The closing delimiter goes first, since removing the opening one would shift its
        // offsets.
        out = out.replace_range(c - k, c, "", CharInfo{});
        out = out.replace_range(e, e + k, "", CharInfo{});
        // For "say **hi**" with the caret at 10, 8 characters precede the closing delimiter; less
        // the 2 of the opening one, the caret lands at 6, behind "say hi".
        const size_t caret_char = unicode::char_count(t.substr(0, c - k)) - unicode::char_count(d);
        return InlineRuleResult{out, out.byte_offset(caret_char), row.mark};
    }
    return std::nullopt;
}

}  // namespace rich_text::shortcuts
