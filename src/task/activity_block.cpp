/*
 * Builds the parts of a task's activity timeline from its records. Comments are indexed by id
 * first, and that index lets each reply find its thread root through the parent links. Runs and
 * GitHub events are appended to a shared item list, while change groups gather in a pending list
 * that is folded or passed through whole. Several results point into the caller's vectors instead
 * of copying, so those vectors must outlive them unchanged.
 */
#include "task/activity_block.h"

#include <algorithm>

#include "rich_text/unicode.h"
#include "task/changes.h"

namespace activity {

// The map stores addresses of the vector's elements, so adding to, reordering or destroying the
// vector invalidates it.
CommentMap comment_map(const std::vector<sdk::TaskComment>& comments) {
    CommentMap map;
    map.reserve(comments.size());
    for (const auto& comment : comments) map[comment.id] = &comment;
    return map;
}

// Follows parent_id upwards until a comment has no parent. With c replying to b and b to a, all
// three give a. The returned view points into a comment's id and is valid only as long as that
// comment.
std::string_view thread_root_id(const CommentMap& comments, const sdk::TaskComment& comment) {
    const sdk::TaskComment* current = &comment;
    // Threads are shallow: a short list searched from the end beats a set here.
    std::vector<const std::string*> visited;
    while (current->parent_id) {
        const auto parent = comments.find(*current->parent_id);
        // A parent that is not in the map ends the walk, so a reply whose parent is absent becomes
        // a root itself.
        if (parent == comments.end()) break;
        const auto& id = current->id;
        // Stops an endless loop when parents form a cycle. If a and b name each other, a walk from
        // a visits a, b, then a again and returns a; a walk from b returns b.
        if (std::any_of(visited.rbegin(), visited.rend(), [&](const std::string* seen) { return *seen == id; })) break;
        visited.push_back(&id);
        current = parent->second;
    }
    return current->id;
}

std::string thread_root(const CommentMap& comments, const sdk::TaskComment& comment) {
    return std::string(thread_root_id(comments, comment));
}

// Walks all comments for a single root; replies_by_root does the grouping in one pass when several
// threads are needed. The replies are not sorted here, but carry their instant for that.
std::vector<ThreadReply> thread_replies(const std::vector<sdk::TaskComment>& comments, const sdk::TaskComment& root,
                                        const CommentMap& map) {
    std::vector<ThreadReply> replies;
    for (const auto& comment : comments) {
        if (comment.id == root.id) continue;
        if (thread_root_id(map, comment) == root.id) replies.emplace_back(timeline::or_min(comment.created_at), comment);
    }
    return replies;
}

std::unordered_map<std::string, std::vector<ThreadReply>> replies_by_root(const std::vector<sdk::TaskComment>& comments,
                                                                          const CommentMap& map) {
    std::unordered_map<std::string, std::vector<ThreadReply>> replies;
    for (const auto& comment : comments) {
        const auto root = thread_root_id(map, comment);
        // A comment that is its own root starts a thread and is no reply; a root without replies
        // therefore has no entry in the result.
        if (root == comment.id) continue;
        replies[std::string(root)].emplace_back(timeline::or_min(comment.created_at), comment);
    }
    return replies;
}

void agent_items(std::vector<TimelineItem>& items, const std::vector<sdk::AgentRun>& runs) {
    items.reserve(items.size() + runs.size());
    for (const auto& run : runs) items.push_back(TimelineItem{TimelineItem::Agent{run}});
}

void github_items(std::vector<TimelineItem>& items, const std::vector<sdk::ActivityEvent>& events) {
    for (const auto& event : events)
        if (timeline::is_github(event)) items.push_back(TimelineItem{TimelineItem::GitHub{event}});
}

std::vector<sdk::ActivityEvent> change_events(const std::vector<sdk::ActivityEvent>& events) {
    std::vector<sdk::ActivityEvent> shown;
    shown.reserve(events.size());
    for (const auto& event : events)
        if (!event.verb.starts_with("github_") && changes::is_shown(event)) shown.push_back(event);
    return shown;
}

// Empties pending in either case, so the caller can reuse it for the next run of changes.
void fold_changes(const std::set<std::string>& expanded_folds, std::vector<TimelineItem>& pending,
                  std::vector<TimelineItem>& output) {
    if (pending.empty()) return;
    // The key comes from the first entry, so a fold the user opened stays open when later entries
    // join the run. It is built before any entry is moved from.
    auto key = "fold:" + pending.front().key();
    if (pending.size() > 2 && !expanded_folds.contains(key)) {
        std::int64_t hidden = 0;
        // Stops before the last entry, which stays visible. Groups of 2, 3 and 1 events give a
        // fold hiding 5, followed by the group of 1.
        for (std::size_t i = 0; i + 1 < pending.size(); ++i)
            if (const auto* group = pending[i].as<TimelineItem::Changes>())
                hidden += static_cast<std::int64_t>(group->events.size());
        output.push_back(TimelineItem{TimelineItem::Fold{std::move(key), pending.front().timestamp(), hidden}});
        output.push_back(std::move(pending.back()));
    } else {
        for (auto& entry : pending) output.push_back(std::move(entry));
    }
    pending.clear();
}

std::vector<ActivityFilter> offered_kinds(const FilterCounts& counts) {
    std::vector<ActivityFilter> offered;
    for (const auto kind : {ActivityFilter::All, ActivityFilter::Comments, ActivityFilter::Agents,
                            ActivityFilter::Automations, ActivityFilter::Changes}) {
        const auto found = counts.find(kind);
        // A kind missing from the counts is treated like zero and left out.
        if (kind == ActivityFilter::All || (found != counts.end() && found->second > 0)) offered.push_back(kind);
    }
    return offered;
}

Names column_names(const std::optional<std::vector<sdk::Column>>& columns) {
    Names names;
    // Absent columns give an empty map, the same as an empty list.
    if (!columns) return names;
    for (const auto& column : *columns) names[column.id] = column.name;
    return names;
}

Names member_names(const std::vector<sdk::UserBrief>& members) {
    Names names;
    for (const auto& member : members) names[member.id] = member.display_label();
    return names;
}

void prune_fresh(std::map<std::string, MonotonicTime>& fresh, MonotonicTime now, bool low_vision) {
    const auto limit = low_vision ? fresh_for_low_vision : fresh_for;
    std::erase_if(fresh, [&](const auto& entry) {
        // Without this check a future entry would have a negative age; it is kept explicitly.
        // Otherwise the limit is inclusive: at exactly 420 ms an entry goes.
        if (entry.second > now) return false;
        return now - entry.second >= limit;
    });
}

std::vector<Row> rows(const std::vector<TimelineItem>& items, const std::optional<std::string>& focus_key) {
    std::vector<Row> out;
    // The extra place is for the divider, which shares the index of the entry below it. With the
    // focus key on item 1 of two, the rows are entry 0, divider 1, entry 1.
    out.reserve(items.size() + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (focus_key && items[i].key() == *focus_key) out.push_back(Row{Row::Kind::NewDivider, i});
        out.push_back(Row{Row::Kind::Entry, i});
    }
    return out;
}

std::vector<std::optional<timeline::LocalDate>> thread_day_marks(const sdk::TaskComment& root,
                                                                 const std::vector<timeline::ThreadEntry>& entries) {
    auto current = timeline::local_date(timeline::or_min(root.created_at));
    std::vector<std::optional<timeline::LocalDate>> marks;
    marks.reserve(entries.size());
    for (const auto& entry : entries) {
        // Each entry is compared with the one before it, not with the root. For a root on 3 May
        // and entries on 3, 4 and 4 May, the marks are none, 4 May, none.
        const auto date = timeline::local_date(entry.timestamp());
        if (date == current) {
            marks.emplace_back();
        } else {
            marks.emplace_back(date);
            current = date;
        }
    }
    return marks;
}

}  // namespace activity

namespace agent_runs {

// The pointers refer to elements of runs, so the result must not outlive that vector.
std::vector<const sdk::AgentRun*> with_usage(const std::vector<sdk::AgentRun>& runs) {
    std::vector<const sdk::AgentRun*> out;
    for (const auto& run : runs)
        if (run.usage) out.push_back(&run);
    return out;
}

std::vector<double> costs(const std::vector<const sdk::AgentRun*>& runs) {
    std::vector<double> out;
    for (const auto* run : runs)
        if (run->usage && run->usage->cost_usd) out.push_back(*run->usage->cost_usd);
    return out;
}

}  // namespace agent_runs

namespace pull_request_candidates {

bool matches(const std::vector<std::int64_t>& linked_numbers, std::string_view query,
             const sdk::ProjectPullRequestsListResult& candidate) {
    // An already linked number is rejected before the query is considered, even when the query is
    // empty.
    if (std::find(linked_numbers.begin(), linked_numbers.end(), candidate.number) != linked_numbers.end()) return false;
    if (query.empty()) return true;
    const auto text = "#" + std::to_string(candidate.number) + " " + candidate.title + " " + candidate.head_branch;
    // Only the candidate's text is lowered, so the query must arrive in lower case. Number 42
    // titled "Fix Login" on branch "fix-login" is searched as "#42 fix login fix-login", so "#42
    // fix" matches across fields.
    return rich_text::unicode::to_lower(text).find(query) != std::string::npos;
}

}  // namespace pull_request_candidates
