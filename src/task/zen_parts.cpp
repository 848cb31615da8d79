/*
 * Cuts UTF-8 text into words and characters and builds short labels and counts from them. The
 * names, initials and word count all rest on words(), which steps by whole code points, so its
 * cuts do not split a character. Nothing is kept between calls.
 */
#include "task/zen_parts.h"

#include <QString>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "i18n.h"

namespace zen_parts {

namespace {

// Byte ranges of the words of a text (runs of non-white-space characters).
std::vector<std::string_view> words(std::string_view text) {
    // The views point into text and are good only as long as its bytes are. In " ab c" the word
    // opened at 1 is closed by the space at 3; the one opened at 4 meets no space and is added
    // after the loop. Malformed bytes give a negative c and count as part of a word.
    std::vector<std::string_view> out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    int32_t i = 0;
    int32_t start = -1;
    while (i < length) {
        const int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space && start >= 0) {
            out.push_back(text.substr(std::size_t(start), std::size_t(at - start)));
            start = -1;
        } else if (!space && start < 0) {
            start = at;
        }
    }
    if (start >= 0) out.push_back(text.substr(std::size_t(start)));
    return out;
}

// U8_NEXT moves i past the first code point, so i is its length in bytes. The word must not be
// empty; words() gives no empty ones.
std::string first_character(std::string_view word) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, i, int32_t(word.size()), c);
    return std::string(word.substr(0, std::size_t(i)));
}

// The result can be longer than the text: "ß" becomes "SS".
std::string upper(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper().toStdString();
}

}  // namespace

std::string short_name(std::string_view text) {
    const auto parts = words(text);
    if (parts.size() < 2) return std::string(text);
    // A third word is not used: "Anna Maria Petrova" gives "Anna M.".
    return std::string(parts[0]) + " " + first_character(parts[1]) + ".";
}

std::optional<std::string> assignee_summary(const std::optional<std::vector<sdk::UserBrief>>& assignees) {
    const std::size_t total = assignees ? assignees->size() : 0;
    if (total == 0) return std::nullopt;
    std::string names = short_name((*assignees)[0].display_label());
    if (total >= 2) names += ", " + short_name((*assignees)[1].display_label());
    if (total <= 2) return names;
    // With five assignees, names holds the first two and count is 3.
    return i18n::translate_with("task.zen_more_assignees", {{"names", names}, {"count", std::to_string(total - 2)}});
}

std::string initials(std::string_view name) {
    std::string out;
    const auto parts = words(name);
    for (std::size_t i = 0; i < parts.size() && i < 2; ++i) out += first_character(parts[i]);
    return upper(out);
}

std::string short_id(std::string_view id) {
    if (id.size() < 8) return {};
    // A byte of the form 10xxxxxx at index 8 continues the character before it, which the cut
    // would split.
    if (id.size() > 8 && (static_cast<unsigned char>(id[8]) & 0xC0) == 0x80) return {};
    return upper(id.substr(0, 8));
}

std::size_t new_comment_count(const std::vector<sdk::TaskComment>& comments, const sdk::Instant& opened_at,
                              const std::optional<std::string>& me) {
    std::size_t count = 0;
    for (const auto& comment : comments) {
        if (!comment.created_at || !(*comment.created_at > opened_at)) continue;
        if (me) {
            // For a signed-in user, a comment without an author counts as someone else's.
            if (comment.author && comment.author->id == *me) continue;
        } else if (!comment.author) {
            continue;
        }
        ++count;
    }
    return count;
}

std::size_t word_count(std::string_view text) { return words(text).size(); }

}  // namespace zen_parts
