/*
 * Works out which comments are unread or highlighted and reports the seen ones to the server. The
 * pure functions at the top feed read_marks in the header, which fills the highlighted ids of a
 * ReadingState. queue_read then moves an id from highlighted to pending, and flush_reads empties
 * the pending list into one report through mark_read. The network part is a coroutine, so it can
 * finish after the view that started it is gone.
 */
#include "task/reading.h"

#include "bridge.h"
#include "inbox/inbox.h"
#include "view_failure.h"
#include "sdk/api/task_comments.h"
#include "task/model.h"

namespace reading {

// When only one side is known the comment counts as someone else's: a comment without an author is
// not own for a signed-in user.
bool is_own(const sdk::TaskComment& comment, const std::optional<std::string>& me) {
    if (comment.author && me) return comment.author->id == *me;
    return !comment.author && !me;
}

Ids unread_comments(const std::vector<sdk::TaskComment>& comments, const Ids& notified,
                    const std::optional<sdk::Instant>& read_until, const std::optional<std::string>& me) {
    Ids unread;
    for (const auto& comment : comments) {
        if (is_own(comment, me)) continue;
        // The comparison is strict, so a comment written exactly at the read mark counts as read.
        const bool later = read_until && comment.created_at && *comment.created_at > *read_until;
        if (notified.contains(comment.id) || later) unread.insert(comment.id);
    }
    return unread;
}

Ids highlight_comments(const std::vector<sdk::TaskComment>& comments, const Ids& unread, const Ids& notified) {
    Ids out;
    for (const auto& comment : comments)
        if (unread.contains(comment.id) || notified.contains(comment.id)) out.insert(comment.id);
    return out;
}

std::optional<sdk::Instant> read_until(const sdk::TaskCommentsListResultRead& read) {
    if (!read.read_until) return std::nullopt;
    auto parsed = sdk::Instant::parse(*read.read_until);
    if (!parsed) return std::nullopt;
    return *parsed;
}

// Both bounds are inclusive, which is why the window {time, time} that read_marks adds shows the
// entry at exactly that moment. Without windows nothing is shown.
bool shown(const VisibleRanges& opened, const sdk::Instant& time) {
    return std::any_of(opened.windows.begin(), opened.windows.end(), [&](const TimeWindow& window) {
        return (!window.start || time >= *window.start) && (!window.end || time <= *window.end);
    });
}

namespace {

// Without the session's client (signed out meanwhile) the report fails as an error.
QCoro::Task<sdk::Result<sdk::TaskCommentsReadResult>> post_read(std::shared_ptr<sdk::ApiClient> api, std::string project,
                                                                 std::string task, std::vector<std::string> ids) {
    if (!api) co_return sdk::Error::connection("no signed-in session");
    auto answer = co_await sdk::task_comments::mark_read(std::move(api), std::move(project), std::move(task), std::move(ids));
    co_return answer;
}

QCoro::Task<> run_mark_read(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task,
                            std::vector<std::string> ids, QPointer<QObject> owner, std::function<void(bool)> done,
                            std::function<void()> after_success) {
    // A failed report is only reported (the comments are read again later), unless the session
    // is gone: that the user is told.
    const bool signed_out = !api;
    auto pending = bridge::spawn_network(&post_read, api, project, task, ids);
    auto result = co_await std::move(pending);
    if (!result)
        view_failure::handle(result.error(),
                             {.report = view_failure::Report::failure("mark a task's comments read"),
                              .toast = signed_out ? view_failure::Toast::text("task.action_failed") : view_failure::Toast::none()});
    // Whether or not the view that read them is still there.
    if (result && after_success) after_success();
    // `done` belongs to the owner, so it is dropped once the owner is gone.
    if (!bridge::alive(owner)) co_return;
    if (done) done(result.has_value());
}

}  // namespace

void mark_read(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task, std::vector<std::string> ids,
               QObject* owner, std::function<void(bool reported)> done, std::function<void()> after_success) {
    // With no ids neither callback runs, so an empty flush does not reload the inbox either.
    if (ids.empty()) return;
    run_mark_read(std::move(api), std::move(project), std::move(task), std::move(ids), QPointer<QObject>(owner),
                  std::move(done), std::move(after_success));
}

void reload_inbox() { inbox::reload_inbox(); }

void flush_reads(QObject* owner, const std::shared_ptr<ReadingState>& state, const task::TaskDetail& detail,
                 std::function<void()> inbox_reload) {
    if (!state) return;
    // A failed report is not tried again: those comments stay unread on the server, and the
    // ones seen later go out in a report of their own.
    auto ids = std::exchange(state->pending_read, {});
    mark_read(detail.api(), detail.project_slug(), detail.task_id(), std::move(ids), owner, {},
              inbox_reload ? std::move(inbox_reload) : std::function<void()>(&reload_inbox));
}

bool queue_read(ReadingState& state, const std::string& comment_id) {
    // An id that is not highlighted, or was already queued, erases nothing and stops here, so no
    // comment is queued twice.
    if (state.highlighted.erase(comment_id) == 0) return false;
    // Taken before the push. With two highlighted comments seen in a row the first call returns
    // true and the second false; after a flush has emptied the list the next one returns true
    // again.
    const bool first = state.pending_read.empty();
    state.pending_read.push_back(comment_id);
    return first;
}

}  // namespace reading
