/*
 * Builds comments, users, events, runs and thread entries with just the fields a test names,
 * leaving the others at their defaults. Times are offsets from one fixed moment, so results do not
 * depend on the clock and instants can be compared exactly. A time that is not given stays unset,
 * which lets tests cover undated records. The larger builders rest on the smaller ones: threads
 * calls thread, which wraps comment, and field_change starts from event.
 */
#pragma once

// Small builders of the records a timeline is made of.

#include <optional>
#include <string>
#include <vector>

#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/models/activity.h"
#include "sdk/models/tasks.h"
#include "task/timeline.h"

namespace records {

// A fixed moment plus the given seconds and nanoseconds.
inline sdk::Instant at(std::int64_t seconds, std::int64_t nanoseconds = 0) {
    return sdk::Instant::from_unix(1'700'000'000 + seconds, nanoseconds);
}

inline sdk::TaskComment comment(std::string id, std::optional<std::string> parent = std::nullopt,
                                std::optional<sdk::Instant> created = std::nullopt) {
    sdk::TaskComment c;
    c.id = std::move(id);
    c.parent_id = std::move(parent);
    c.created_at = created;
    return c;
}

inline sdk::UserBrief user(std::string id) {
    sdk::UserBrief u;
    u.id = std::move(id);
    return u;
}

inline sdk::ActivityEvent event(std::string id, std::string verb, std::optional<sdk::Instant> created = std::nullopt,
                                std::optional<std::string> actor = std::nullopt) {
    sdk::ActivityEvent e;
    e.id = std::move(id);
    e.verb = std::move(verb);
    e.created_at = created;
    // The actor stays unset unless one is given, because grouping treats "no actor" as different
    // from a named one.
    if (actor) e.actor = user(*actor);
    return e;
}

inline sdk::ActivityEvent field_change(std::string field, sdk::Json old_value, sdk::Json new_value) {
    // The id and time are the same for each call, so use event directly where a test must tell
    // changes apart.
    auto e = event("e", "task_updated", at(0));
    e.field = std::move(field);
    e.old_value = std::move(old_value);
    e.new_value = std::move(new_value);
    return e;
}

inline sdk::AgentRun run(std::string id, std::optional<sdk::Instant> created = std::nullopt,
                         std::optional<sdk::Instant> started = std::nullopt) {
    sdk::AgentRun r;
    r.id = std::move(id);
    r.created_at = created;
    r.started_at = started;
    return r;
}

inline timeline::TimelineItem thread(std::string id, std::optional<sdk::Instant> created,
                                     std::vector<sdk::TaskComment> replies = {}) {
    timeline::TimelineItem::Thread t{comment(std::move(id), std::nullopt, created), {}};
    // The replies are moved in the order given, and their parent ids are not checked against the
    // thread.
    for (auto& reply : replies) t.entries.push_back(timeline::ThreadEntry{std::move(reply)});
    return timeline::TimelineItem{std::move(t)};
}

// `n` threads "c0" … one second apart.
inline std::vector<timeline::TimelineItem> threads(int n) {
    std::vector<timeline::TimelineItem> items;
    // Entry i lies i seconds after the base, so a position in the list doubles as its time offset.
    for (int i = 0; i < n; ++i) items.push_back(thread("c" + std::to_string(i), at(i)));
    return items;
}

}  // namespace records
