#pragma once

// Input rules: Markdown-like prefixes and closing delimiters typed into a block. Pure functions
// of one block and the caret; RichDocument::insert_text applies their results.

#include <optional>
#include <string>
#include <string_view>

#include "rich_text/model.h"

namespace rich_text::shortcuts {

struct InlineRuleResult {
    Block block;
    size_t caret_offset = 0;
    std::string mark;
};

std::optional<SplitResult> block_rule(const Block& block, std::string_view typed, size_t caret_offset);
std::optional<InlineRuleResult> inline_rule(const Block& block, size_t caret_offset);
SplitResult wrap_in_level(const Block& block, size_t prefix_length, const ListLevel& level);
SplitResult make_heading(const Block& block, size_t prefix_length, int64_t level);

}  // namespace rich_text::shortcuts
