/*
 * Finds the "@" query at the caret, narrows the candidates by it and replaces it with a mention.
 * The query is worked out from the document on each call and not stored, so insert_mention does
 * nothing once the caret has left it.
 */
#include "rich_text/mentions.h"

#include "rich_text/unicode.h"

namespace rich_text {

std::optional<MentionQuery> RichDocument::mention_query() const {
    if (!selection.collapsed()) return std::nullopt;
    const Block& block = head_block();
    if (block.kind == BlockKind::CodeBlock) return std::nullopt;
    const std::string_view text = block.text;
    const size_t caret = std::min<size_t>(selection.head.offset, text.size());
    const size_t at = text.substr(0, caret).rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    // The "@" must open the block or follow white space or U+FFFC, the character that carries a
    // mention, so "a@b" starts no query.
    if (at > 0) {
        const char32_t before = unicode::decode_at(text, unicode::previous_boundary(text, at));
        if (!unicode::is_white_space(before) && before != 0xFFFC) return std::nullopt;
    }
    const std::string_view query = text.substr(at + 1, caret - at - 1);
    if (query.find('\n') != std::string_view::npos || query.find("\xEF\xBF\xBC") != std::string_view::npos)
        return std::nullopt;
    if (unicode::char_count(query) > max_mention_query_chars) return std::nullopt;
    return MentionQuery{at, std::string(query)};
}

void RichDocument::insert_mention(const std::string& id, const std::string& label) {
    const auto query = mention_query();
    if (!query) return;
    // The caret's style is read before the anchor moves back to the "@" and makes the query the
    // selection to replace. The two styles belong to the two inserted characters, U+FFFC and a
    // space.
    const CharInfo space_style = caret_style();
    selection.anchor = {selection.head.block, query->at_offset};
    insert_styled("\xEF\xBF\xBC ", {CharInfo::mention(id, label), space_style});
}

std::vector<MentionCandidate> MentionCandidate::from(const std::vector<sdk::UserBrief>& people) {
    std::vector<MentionCandidate> out;
    out.reserve(people.size());
    for (const sdk::UserBrief& person : people) out.push_back(from(person));
    return out;
}

std::vector<MentionCandidate> filter_mention_candidates(const std::vector<MentionCandidate>& people,
                                                        const std::string& query) {
    const std::string q = unicode::to_lower(query);
    // Two lists keep the given order within each group. Agents get the places persons leave: 6
    // persons and 5 agents give 6 + 2.
    std::vector<MentionCandidate> persons;
    std::vector<MentionCandidate> agents;
    for (const MentionCandidate& person : people) {
        if (!q.empty() && unicode::to_lower(person.label).find(q) == std::string::npos) continue;
        (person.is_agent ? agents : persons).push_back(person);
    }
    std::vector<MentionCandidate> out;
    for (const auto& person : persons) {
        if (out.size() == max_mention_candidates) break;
        out.push_back(person);
    }
    for (const auto& agent : agents) {
        if (out.size() == max_mention_candidates) break;
        out.push_back(agent);
    }
    return out;
}

}  // namespace rich_text
