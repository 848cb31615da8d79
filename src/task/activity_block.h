#pragma once

// The steps that assemble a task's activity timeline from the open task's records (threads and
// their replies, runs, GitHub events, the changes shown, folds of long runs of change groups, the
// filter kinds offered, the per-comment state kept between rebuilds, the rows with the "New"
// divider), and the small selections other task views make over the same records. Plain
// functions: no state, no network.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/instant.h"
#include "sdk/models/activity.h"
#include "sdk/models/columns.h"
#include "sdk/models/project_team.h"
#include "sdk/models/tasks.h"
#include "task/timeline.h"
#include "version.h"

namespace activity {

using timeline::TimelineItem;

// Comment id -> comment; a repeated id keeps the last comment.
using CommentMap = std::unordered_map<std::string, const sdk::TaskComment*>;
CommentMap comment_map(const std::vector<sdk::TaskComment>& comments);

// A reply with its sort instant (created_at, the minimum when absent).
using ThreadReply = std::pair<sdk::Instant, sdk::TaskComment>;

// The id of the top-most ancestor present in the task; in a cycle, the comment the walk comes
// back to.
std::string thread_root(const CommentMap& comments, const sdk::TaskComment& comment);
// The same, as a view of the id held by the comment map (or by `comment`).
std::string_view thread_root_id(const CommentMap& comments, const sdk::TaskComment& comment);
// Every other comment whose thread root is `root`, in the comments' order.
std::vector<ThreadReply> thread_replies(const std::vector<sdk::TaskComment>& comments, const sdk::TaskComment& root,
                                        const CommentMap& map);

// thread_replies of every root at once, by root id: one walk over the comments.
std::unordered_map<std::string, std::vector<ThreadReply>> replies_by_root(const std::vector<sdk::TaskComment>& comments,
                                                                          const CommentMap& map);

void agent_items(std::vector<TimelineItem>& items, const std::vector<sdk::AgentRun>& runs);
// GitHub events only ("github_" and at least one more byte).
void github_items(std::vector<TimelineItem>& items, const std::vector<sdk::ActivityEvent>& events);
// Every event but GitHub events and moves that kept the column.
std::vector<sdk::ActivityEvent> change_events(const std::vector<sdk::ActivityEvent>& events);

// Moves the pending change entries to the output: more than two, not opened, become one fold
// (counting the events of all but the last) followed by the last group.
void fold_changes(const std::set<std::string>& expanded_folds, std::vector<TimelineItem>& pending,
                  std::vector<TimelineItem>& output);

enum class ActivityFilter : std::uint8_t { All = 0, Comments = 1, Agents = 2, Automations = 3, Changes = 4 };
using FilterCounts = std::map<ActivityFilter, std::int64_t>;
// All always; every other kind with a count above zero; in the kinds' order.
std::vector<ActivityFilter> offered_kinds(const FilterCounts& counts);

using Names = std::unordered_map<std::string, std::string>;
Names column_names(const std::optional<std::vector<sdk::Column>>& columns);
// The view's members (the people of the project): user id -> display label; a later record
// with the same id replaces the earlier name.
Names member_names(const std::vector<sdk::UserBrief>& members);

// Drops the entries of comments that are no longer in the task, handing each to `drop` first
// (which releases what the entry holds).
template <class Map, class Drop>
void prune_editors(Map& editors, const std::vector<sdk::TaskComment>& comments, Drop drop) {
    std::set<std::string_view> ids;
    for (const auto& comment : comments) ids.insert(comment.id);
    std::erase_if(editors, [&](const auto& entry) {
        if (ids.contains(entry.first)) return false;
        drop(entry.second);
        return true;
    });
}
template <class Map>
void prune_editors(Map& editors, const std::vector<sdk::TaskComment>& comments) {
    prune_editors(editors, comments, [](const auto&) {});
}

using MonotonicTime = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::milliseconds fresh_for{420};
inline constexpr std::chrono::milliseconds fresh_for_low_vision{1};
// Drops the entries seen `fresh_for` ago or earlier (1 ms in low vision); an entry later than
// `now` (a clock that went back) stays.
void prune_fresh(std::map<std::string, MonotonicTime>& fresh, MonotonicTime now, bool low_vision);

// One row of the list: the "New" divider, or the entry at `index` of the timeline.
struct Row {
    enum class Kind : std::uint8_t { NewDivider, Entry };
    Kind kind = Kind::Entry;
    std::size_t index = 0;
    bool operator==(const Row&) const = default;
};
// The entries in order, the divider right above the entry whose key is the focus key.
std::vector<Row> rows(const std::vector<TimelineItem>& items, const std::optional<std::string>& focus_key);

// One local date per thread entry: set where the date changes from the one before (the root's
// date first), none where it stays the same.
std::vector<std::optional<timeline::LocalDate>> thread_day_marks(const sdk::TaskComment& root,
                                                                 const std::vector<timeline::ThreadEntry>& entries);

}  // namespace activity

namespace agent_runs {

// The runs that carry usage, in order.
std::vector<const sdk::AgentRun*> with_usage(const std::vector<sdk::AgentRun>& runs);
// Their costs, skipping runs without one.
std::vector<double> costs(const std::vector<const sdk::AgentRun*>& runs);

}  // namespace agent_runs

namespace pull_request_candidates {

// Not linked yet, and the query is empty or found in "#number title head_branch" in lower case.
bool matches(const std::vector<std::int64_t>& linked_numbers, std::string_view query,
             const sdk::ProjectPullRequestsListResult& candidate);

}  // namespace pull_request_candidates
