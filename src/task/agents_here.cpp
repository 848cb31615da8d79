/*
 * Turns the runs of one agent in a task into what a QML card shows: a name, avatars, the working
 * run, a spent line and one row per run. AgentCard::refresh filters and sorts the runs, passes
 * that list to the text helpers, stores the results and then emits changed. Signals of the task
 * detail and of the language bring control back to refresh, so the card keeps no partial updates.
 * Waking an agent goes the other way: a coroutine posts the request, then reloads the detail,
 * whose signals reach the card.
 */
#include "task/agents_here.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <QDateTime>
#include <QTimeZone>

#include "appearance.h"
#include "avatar.h"
#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "sdk/api/tasks.h"
#include "task/activity_block.h"
#include "task/model.h"
#include "task/timeline.h"
#include "view_failure.h"

namespace agents_here {

namespace {

// Both the sort in agent_runs and the text in run_time_text use this time, so rows stand in the
// order of the times they print.
std::optional<sdk::Instant> row_time(const sdk::AgentRun& run) { return run.finished_at ? run.finished_at : run.started_at; }

// A pending run counts as working. working_run and run_status_of share this test, so a card's
// working state and its row texts agree.
bool is_working(const sdk::AgentRunStatus& status) {
    return status == sdk::AgentRunStatus::Pending || status == sdk::AgentRunStatus::Running;
}

// C++ gives the remainder the sign of the dividend, so instants before 1970 need the correction:
// -1 by 86400 leaves -1, which becomes 86399, or 23:59:59. The divisor must be positive.
std::int64_t floor_mod(std::int64_t value, std::int64_t by) {
    const auto rest = value % by;
    return rest < 0 ? rest + by : rest;
}

// The static table is built on the first call and outlives it, so the returned reference stays
// valid.
const kit::RecordRoles<RunRow>& run_roles() {
    static const kit::RecordRoles<RunRow> roles = {
        kit::role("run_id", &RunRow::id),
        kit::role("status", &RunRow::status),
        kit::role("tone", &RunRow::tone),
        kit::role("time", &RunRow::time),
    };
    return roles;
}

// Parameters are taken by value so that the coroutine owns its strings and client while it is
// suspended.
QCoro::Task<sdk::Result<std::string>> post_wake(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                                std::string task, std::string agent_id) {
    // A model without the session's client fails the wake as an error instead of stopping.
    if (!client) co_return sdk::Error::connection("no signed-in session");
    sdk::WakeAgentRequest request{.agent_id = std::move(agent_id)};
    auto answer = co_await sdk::tasks::wake_agent(std::move(client), std::move(project), std::move(task),
                                                  std::move(request));
    co_return answer;
}

// A failed wake leaves the detail as it was, with no reload: the error is reported and the panel
// gets a notice.
void apply_wake_result(task::TaskDetail& detail, const sdk::Result<std::string>& result) {
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("wake an agent")});
        detail.raise_notice(task::TaskDetailNotice::ActionFailed);
        return;
    }
    // The wake event's id is not kept: the reload brings the new run.
    detail.reload();
}

// The detail is read before the first suspension, so it must be alive when this is called. The
// QPointer then tracks it while the request is on its way.
QCoro::Task<> wake_task(QPointer<task::TaskDetail> detail, std::string agent_id) {
    auto pending = bridge::spawn_network(&post_wake, detail->api(), detail->project_slug(), detail->task_id(),
                                         std::move(agent_id));
    auto result = co_await std::move(pending);
    // The panel may have closed during the request; dereferencing the detail without this test
    // would touch a destroyed object.
    if (!bridge::alive(detail)) co_return;
    apply_wake_result(*detail, result);
}

}  // namespace

std::vector<sdk::AgentRun> agent_runs(const std::string& agent_id, const std::vector<sdk::AgentRun>& runs) {
    std::vector<sdk::AgentRun> out;
    for (const auto& run : runs)
        if (run.agent_id == agent_id) out.push_back(run);
    std::stable_sort(out.begin(), out.end(), [](const sdk::AgentRun& a, const sdk::AgentRun& b) {
        const auto ta = row_time(a), tb = row_time(b);
        // With one time missing, the timed run goes first. With both missing the answer is false
        // either way round, which keeps the comparison a valid strict weak order for the sort.
        if (!ta || !tb) return ta.has_value() && !tb.has_value();
        return *tb < *ta;
    });
    return out;
}

// Neither filters nor sorts, so the result is the newest run just when the list comes from
// agent_runs. The pointer refers into the caller's vector and lasts as long as its elements stay
// put.
const sdk::AgentRun* working_run(const std::vector<sdk::AgentRun>& runs) {
    const auto found = std::find_if(runs.begin(), runs.end(), [](const sdk::AgentRun& run) { return is_working(run.status); });
    return found == runs.end() ? nullptr : &*found;
}

namespace {

// a + b, held at the ends of the range instead of overflowing (the counts come from the service).
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Two 64-bit numbers overflow only when they have the same sign, so the sign of b tells which
    // end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// value / unit, rounded half away from zero for a value of at least half a unit.
std::int64_t rounded_units(std::int64_t value, std::int64_t unit) { return value / unit + (value % unit >= unit / 2 ? 1 : 0); }

}  // namespace

std::int64_t spent_tokens(const std::vector<sdk::AgentRun>& runs) {
    std::int64_t sum = 0;
    // A name before "::" is looked up among namespaces and types, so the function agent_runs above
    // does not hide the namespace of the same name.
    for (const auto* run : agent_runs::with_usage(runs)) {
        const auto& usage = *run->usage;
        for (const std::int64_t count : {usage.input_tokens, usage.output_tokens, usage.cache_read_tokens.value_or(0),
                                         usage.cache_write_tokens.value_or(0)})
            sum = saturating_add(sum, count);
    }
    return sum;
}

std::optional<double> spent_cost(const std::vector<sdk::AgentRun>& runs) {
    const auto costs = agent_runs::costs(agent_runs::with_usage(runs));
    // No known cost differs from a cost of zero: spent_line leaves the cost out for the first and
    // prints $0.00 for the second.
    if (costs.empty()) return std::nullopt;
    double sum = 0.0;
    for (const double cost : costs) sum += cost;
    return sum;
}

std::string token_text(std::int64_t tokens) {
    if (tokens < 1000) return std::to_string(tokens);
    // For example 12,500 is 12 with a remainder of 500, at least half of 1000, so it reads 13k.
    if (tokens < 1'000'000) return std::to_string(rounded_units(tokens, 1000)) + "k";
    // Tenths of a million, rounded half up; "2.0M" is written "2M".
    const std::int64_t tenths = rounded_units(tokens, 100'000);
    std::string text = std::to_string(tenths / 10);
    // 1,460,000 gives 15 tenths and reads 1.5M; 1,950,000 gives 20 tenths, no remainder, and reads
    // 2M.
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + "M";
}

std::string cost_text(double cost) {
    if (!std::isfinite(cost)) return "$\u2014";
    // Cents rounded half away from zero; from 10^15 dollars on a double holds no cents to round.
    const double amount = std::abs(cost) < 1e15 ? std::round(cost * 100.0) / 100.0 : cost;
    // The longest finite double has 309 digits before the point, so with the sign, "$", decimals
    // and terminator it fits.
    char text[400];
    std::snprintf(text, sizeof text, "$%.2f", amount);
    return text;
}

std::optional<std::string> spent_line(const std::vector<sdk::AgentRun>& runs) {
    // The test is for usage, not for a sum above zero: runs whose counts are all 0 still give a
    // line.
    if (agent_runs::with_usage(runs).empty()) return std::nullopt;
    const auto tokens = token_text(spent_tokens(runs));
    if (const auto cost = spent_cost(runs))
        return i18n::translate_with("task.agent_here_spent_cost", {{"tokens", tokens}, {"cost", cost_text(*cost)}});
    return i18n::translate_with("task.agent_here_spent", {{"tokens", tokens}});
}

// The order matters: what is neither working, succeeded nor cancelled falls through to failed, a
// timed-out run included.
RunStatus run_status_of(const sdk::AgentRunStatus& status) {
    if (is_working(status)) return {"task.working", Tone::Green};
    if (status == sdk::AgentRunStatus::Succeeded) return {"task.succeeded", Tone::Green};
    if (status == sdk::AgentRunStatus::Cancelled) return {"task.cancelled", Tone::Muted};
    return {"task.failed", Tone::Danger};
}

std::string run_time_text(const sdk::AgentRun& run) {
    const auto at = timeline::or_min(row_time(run));
    const auto date = timeline::local_date(at);
    // The same shift local_date applies: the zone's offset where the zone rules say something.
    std::int64_t seconds = at.unix_seconds();
    const auto day_start = std::int64_t(-62135596800);    // 0001-01-01T00:00:00Z
    const auto year_10000 = std::int64_t(253402300800);    // 10000-01-01T00:00:00Z
    if (seconds >= day_start && seconds < year_10000)
        seconds += QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
    // At 23:30 UTC in a zone two hours ahead, 84600 + 7200 = 91800 leaves 5400, or 01:30.
    // local_date must then give the next day, which is why both use the same shift.
    const auto in_day = floor_mod(seconds, 86400);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d %02d:%02d", date.day, date.month, int(in_day / 3600),
                  int(in_day % 3600 / 60));
    return text;
}

AgentCard::AgentCard(QObject* parent) : QObject(parent), runs_(run_roles()) {
    // The status and spent texts are translated here: a change of language words them again.
    connect(i18n::LanguageSignal::instance(), &i18n::LanguageSignal::changed, this, &AgentCard::refresh);
}

void AgentCard::set_detail(task::TaskDetail* detail) {
    if (detail_ == detail) return;
    // Without this, changes in the previous detail would go on refreshing the card. Disconnecting
    // a connection that was never made does nothing.
    for (auto* connection : {&runs_connection_, &members_connection_, &record_connection_}) disconnect(*connection);
    detail_ = detail;
    if (detail_) {
        runs_connection_ = connect(detail_, &task::TaskDetail::runs_changed, this, &AgentCard::refresh);
        members_connection_ = connect(detail_, &task::TaskDetail::members_changed, this, &AgentCard::refresh);
        record_connection_ = connect(detail_, &task::TaskDetail::record_changed, this, &AgentCard::refresh);
    }
    Q_EMIT detail_changed();
    // Runs for a null detail too, which empties the name, the spent line and the rows.
    refresh();
}

void AgentCard::set_agent_id(const QString& id) {
    const auto next = id.toStdString();
    if (next == agent_id_) return;
    agent_id_ = next;
    // The agent_id property shares its notify signal with detail.
    Q_EMIT detail_changed();
    refresh();
}

void AgentCard::refresh() {
    std::optional<sdk::UserBrief> agent;
    std::vector<sdk::AgentRun> runs;
    if (detail_ && !agent_id_.empty()) {
        for (const auto& user : detail_->member_users())
            if (user.id == agent_id_) agent = user;
        // Members are searched first; the assignees serve an agent who is not among them. If
        // neither list has the agent, the name stays empty but the runs still show.
        if (!agent && detail_->task() && detail_->task()->assignees)
            for (const auto& user : *detail_->task()->assignees)
                if (user.id == agent_id_) agent = user;
        runs = agent_runs(agent_id_, detail_->agent_runs());
    }
    const double scale = ui::scale();
    name_ = agent ? QString::fromStdString(agent->display_label()) : QString();
    // An unknown agent gets a default PersonAvatar rather than an empty variant, so QML receives
    // the same type either way.
    chip_avatar_ = QVariant::fromValue(agent ? avatar::user_avatar(*agent, 22.0 * scale) : avatar::PersonAvatar{});
    card_avatar_ = QVariant::fromValue(agent ? avatar::user_avatar(*agent, 36.0 * scale) : avatar::PersonAvatar{});
    // Points into the local list, so the id is copied out before that list goes away.
    const auto* working = working_run(runs);
    working_run_id_ = working ? QString::fromStdString(working->id) : QString();
    spent_ = QString::fromStdString(spent_line(runs).value_or(""));
    std::vector<RunRow> rows;
    rows.reserve(runs.size());
    for (const auto& run : runs) {
        const auto status = run_status_of(run.status);
        rows.push_back({run.id, QString::fromStdString(i18n::translate(status.key)), int(status.tone),
                        QString::fromStdString(run_time_text(run))});
    }
    runs_.replace(std::move(rows));
    // Emitted last, so that a handler reading several properties finds them all from the same
    // refresh.
    Q_EMIT changed();
}

}  // namespace agents_here

namespace task {

void TaskDetail::wake_agent(std::string agent_id) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    agents_here::wake_task(QPointer<TaskDetail>(this), std::move(agent_id));
}

}  // namespace task
