#pragma once

// Mention picking: the "@" query at the caret and the candidates it offers.

#include <string>
#include <vector>

#include <QVariant>

#include "rich_text/model.h"
#include "sdk/models/people.h"

namespace rich_text {

// A person or agent that may be mentioned: the owner maps its person records onto this
// (`label` is the person's display label).
struct MentionCandidate {
    std::string id;
    std::string label;
    bool is_agent = false;
    // The owner's avatar of the person for the picker (a value with "picture_source", "color",
    // "initials" and "is_agent"); none draws the label's initial.
    QVariant avatar;

    static MentionCandidate from(const sdk::UserBrief& person) { return {person.id, person.display_label(), person.is_agent}; }
    static std::vector<MentionCandidate> from(const std::vector<sdk::UserBrief>& people);
    friend bool operator==(const MentionCandidate&, const MentionCandidate&) = default;
};

constexpr size_t max_mention_query_chars = 30;
constexpr size_t max_mention_candidates = 8;

// People first, then agents, at most 8 in all; matched by lower-cased label substring.
std::vector<MentionCandidate> filter_mention_candidates(const std::vector<MentionCandidate>& people,
                                                        const std::string& query);

}  // namespace rich_text
