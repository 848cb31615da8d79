#pragma once

// The editor's own small Markdown dialect: one block per non-blank line, fenced code, quotes,
// one list marker per line with nesting by indentation, rules, headings (levels 2 and 3), links,
// bare http(s) addresses, code spans, bold, italic, strike and backslash escapes.

#include <string>
#include <string_view>
#include <vector>

#include "rich_text/model.h"

namespace rich_text::markdown {

// Reads Markdown from outside; ill-formed UTF-8 becomes U+FFFD.
std::vector<Block> parse_blocks(std::string_view text);
// `text` must be valid UTF-8; `depth` counts the spans around it.
void parse_inline(std::string_view text, const CharInfo& current, Block& target, size_t depth = 0);
// The lines of a fenced code block from `lines[start]` on; `next` receives the index after the
// closing fence (or the number of lines when the fence is not closed).
std::vector<std::string_view> fence_body(const std::vector<std::string_view>& lines, size_t start, size_t& next);
void inherit_list_levels(ListPath& path, const ListPath& previous, size_t n);

}  // namespace rich_text::markdown
