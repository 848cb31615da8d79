#pragma once

// The small pieces of the zen view that carry rules: shortened names, the assignee summary,
// peer initials, new comments since the view opened, the word count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/instant.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"

namespace zen_parts {

// "Anna Petrova" → "Anna P."; fewer than two words: the text unchanged, white space and all.
std::string short_name(std::string_view text);
// The first two assignees' short names, with "… and N more" past two; nothing without any.
std::optional<std::string> assignee_summary(const std::optional<std::vector<sdk::UserBrief>>& assignees);
// The first characters of the first two words, upper-cased: "anna petrova" → "AP".
std::string initials(std::string_view name);
// The header's short id: the first 8 bytes upper-cased, empty when the id is shorter or the
// 8th byte does not end a character.
std::string short_id(std::string_view id);
// Comments created after `opened_at` (not at it) by someone else; without a signed-in user only
// comments with an author count.
std::size_t new_comment_count(const std::vector<sdk::TaskComment>& comments, const sdk::Instant& opened_at,
                              const std::optional<std::string>& me);
// Maximal runs of characters that are not Unicode white space.
std::size_t word_count(std::string_view text);

}  // namespace zen_parts
