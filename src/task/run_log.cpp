/*
 * Loads the log of one agent run and turns it into plain text for a dialog. The constructor starts
 * a coroutine that fetches the run on the network side and hands the answer to apply_result, which
 * moves the state on and emits one change signal.
 */
#include "task/run_log.h"

#include <QPointer>
#include <QQuickItem>

#include "bridge.h"
#include "rich_text/unicode.h"
#include "sdk/api/agent_runs.h"
#include "task/dialogs.h"
#include "appearance.h"
#include "view_failure.h"

namespace run_log {

namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Takes its arguments by value so that the coroutine frame owns them for as long as the request is
// suspended.
QCoro::Task<sdk::Result<sdk::AgentRun>> fetch(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                              std::string run) {
    // A panel without a session's client fails the load rather than stopping.
    if (!client) co_return sdk::Error::connection("no signed-in session");
    auto answer = co_await sdk::agent_runs::get(std::move(client), std::move(project), std::move(run));
    co_return answer;
}

QCoro::Task<> load(QPointer<RunLog> log, std::shared_ptr<sdk::ApiClient> api, std::string project, std::string run) {
    auto pending = bridge::spawn_network(&fetch, std::move(api), std::move(project), std::move(run));
    auto result = co_await std::move(pending);
    if (!bridge::alive(log)) co_return;
    log->apply_result(result);
}

}  // namespace

std::string strip_escapes(std::string_view text) {
    // ESC and "[" are ASCII, and the letters that end a sequence too, so walking bytes keeps
    // every multi-byte character whole.
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // An ESC as the last byte, or one without "[" behind it, is copied like ordinary text.
        if (c != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') {
            out.push_back(c);
            ++i;
            continue;
        }
        // For ESC "[31mred" the scan starts at index 2 and stops at "m", index 4, so copying
        // resumes at 5 with "red".
        std::size_t end = i + 2;
        while (end < text.size() && !ascii_letter(text[end])) ++end;
        i = end < text.size() ? end + 1 : text.size();
    }
    return out;
}

RunLog::RunLog(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string run_id, QObject* parent)
    : QObject(parent) {
    load(QPointer<RunLog>(this), std::move(api), std::move(project), std::move(run_id));
}

bool RunLog::empty() const {
    return state_ == RunLogState::Loaded && rich_text::unicode::trim(text_).empty();
}

double RunLog::scaled_dialog_width() const { return dialog_width(ui::scale()); }

void RunLog::apply_result(const sdk::Result<sdk::AgentRun>& result) {
    // Later answers are ignored once the state has left Loading.
    if (state_ != RunLogState::Loading) return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load a run's log")});
        state_ = RunLogState::Failed;
    } else {
        // A run without a log tail counts as loaded with empty text, not as a failure.
        text_ = strip_escapes(result->log_tail.value_or(""));
        state_ = RunLogState::Loaded;
    }
    Q_EMIT changed();
}

QObject* open_dialog(QQuickItem* parent, std::string project, std::string run_id, std::shared_ptr<sdk::ApiClient> api) {
    return task::open_dialog(parent, "RunLogDialog", new RunLog(std::move(api), std::move(project), std::move(run_id)));
}

}  // namespace run_log
