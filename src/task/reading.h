#pragma once

// Reading marks of the open task: which comments are unread when the activity is first shown,
// which entries of the timeline stay visible (the rest fold into gaps), and the report of the
// comments the user has seen.
//
// The timeline's entries belong to the activity view. These functions work over any entry type
// through a traits type:
//
//   struct Traits {
//       using Entry = TimelineItem;
//       static std::string key(const Entry&);
//       static sdk::Instant time(const Entry&);
//       static bool holds_comment(const Entry&, const std::string& comment_id);  // root or reply
//       static Entry gap(std::string key, std::vector<sdk::Instant> times);      // "gap:" + key
//   };
//   auto shown = reading::read_marks<Traits>(state, entries, detail.comments(), detail.read(), me, visible_ranges);

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "sdk/api_client.h"
#include "sdk/instant.h"
#include "sdk/models/tasks.h"

namespace task {
class TaskDetail;
}

namespace reading {

// A stretch of the timeline that is shown; an absent bound is open.
struct TimeWindow {
    std::optional<sdk::Instant> start;
    std::optional<sdk::Instant> end;
    bool operator==(const TimeWindow&) const = default;
};

// What the activity view derives from the entries, the unread comments and the read mark.
struct VisibleRanges {
    std::vector<TimeWindow> windows;
    std::optional<std::string> key;
    bool flag = false;
};

struct ReadingState {
    std::vector<std::string> pending_read;  // ids waiting to be reported read
    std::optional<VisibleRanges> opened;     // computed once the read record is there
    std::set<std::string> seen;              // every comment known since then
    std::set<std::string> highlighted;       // shown as unread or new
};

using Ids = std::set<std::string>;

// Whether the comment is the user's own (both absent counts as own).
bool is_own(const sdk::TaskComment& comment, const std::optional<std::string>& me);

// Comments that are not the user's own and were notified, or written after `read_until`
// (a comment without a time never is).
Ids unread_comments(const std::vector<sdk::TaskComment>& comments, const Ids& notified,
                    const std::optional<sdk::Instant>& read_until, const std::optional<std::string>& me);
// The unread and the notified (own notified comments too).
Ids highlight_comments(const std::vector<sdk::TaskComment>& comments, const Ids& unread, const Ids& notified);

// The read mark as an instant; nothing when absent or not RFC 3339.
std::optional<sdk::Instant> read_until(const sdk::TaskCommentsListResultRead& read);

bool shown(const VisibleRanges& opened, const sdk::Instant& time);

// Shown entries as they are; every run of hidden ones becomes one gap entry.
template <class Traits>
std::vector<typename Traits::Entry> collapse_hidden(std::vector<typename Traits::Entry> entries,
                                                    const VisibleRanges& opened) {
    using Entry = typename Traits::Entry;
    std::vector<Entry> out;
    std::optional<std::string> run_key;
    std::vector<sdk::Instant> run_times;
    const auto close_run = [&] {
        if (!run_key) return;
        out.push_back(Traits::gap("gap:" + *run_key, std::move(run_times)));
        run_key.reset();
        run_times.clear();
    };
    for (auto& entry : entries) {
        const auto time = Traits::time(entry);
        if (shown(opened, time)) {
            close_run();
            out.push_back(std::move(entry));
        } else {
            if (!run_key) run_key = Traits::key(entry);
            run_times.push_back(time);
        }
    }
    close_run();
    return out;
}

template <class Entry>
using VisibleRangesOf =
    std::function<VisibleRanges(const std::vector<Entry>& entries, const Ids& unread, const std::optional<sdk::Instant>& read_until)>;

// Updates the state (first with the read record, then with every comment that arrives) and
// returns the entries to draw.
template <class Traits>
std::vector<typename Traits::Entry> read_marks(ReadingState& state, std::vector<typename Traits::Entry> entries,
                                               const std::vector<sdk::TaskComment>& comments,
                                               const std::optional<sdk::TaskCommentsListResultRead>& read,
                                               const std::optional<std::string>& me,
                                               const VisibleRangesOf<typename Traits::Entry>& visible_ranges) {
    if (!state.opened) {
        if (!read) return entries;
        const auto until = read_until(*read);
        const Ids notified(read->notified_comment_ids.begin(), read->notified_comment_ids.end());
        const auto unread = unread_comments(comments, notified, until, me);
        state.opened = visible_ranges(entries, unread, until);
        for (const auto& comment : comments) state.seen.insert(comment.id);
        state.highlighted = highlight_comments(comments, unread, notified);
    }
    for (const auto& comment : comments) {
        if (!state.seen.insert(comment.id).second) continue;
        if (!is_own(comment, me)) state.highlighted.insert(comment.id);
        const auto holder = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return Traits::holds_comment(entry, comment.id);
        });
        if (holder != entries.end()) {
            const auto time = Traits::time(*holder);
            state.opened->windows.push_back(TimeWindow{time, time});
        }
    }
    return collapse_hidden<Traits>(std::move(entries), *state.opened);
}

// A comment the user has seen: out of the highlighted ids and into the pending reads. True only
// when it was highlighted and nothing was pending before (the caller then schedules one flush).
bool queue_read(ReadingState& state, const std::string& comment_id);

// POST /p/{project}/tasks/{task}/comments/read with {"comment_ids": ids} in their order;
// nothing for no ids. `done` runs with the outcome on the calling thread while `owner` lives;
// `after_success` runs on success also when `owner` is gone.
void mark_read(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task, std::vector<std::string> ids,
               QObject* owner, std::function<void(bool reported)> done, std::function<void()> after_success = {});

// The signed-in user's inbox loads again (nothing while nobody is signed in).
void reload_inbox();

// Reports the state's pending ids. Success calls `inbox_reload` (unset: `reload_inbox`), also
// when `owner` is gone by then; failure reports "mark a task's comments read" and drops the
// ids (no retry), leaving `pending_read` free for the comments seen later. The state is only
// read here: one released while the report is out is left alone.
void flush_reads(QObject* owner, const std::shared_ptr<ReadingState>& state, const task::TaskDetail& detail,
                 std::function<void()> inbox_reload = {});

}  // namespace reading
