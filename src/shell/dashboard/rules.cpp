// The dashboard's rules: due groups, tabs, search, summaries and texts of rows, and the load
// of its two answers. The model is in dashboard.cpp, the rows it shows in rows.cpp.
#include "shell/dashboard/dashboard.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <set>

#include "i18n.h"
#include "rich_text/unicode.h"
#include "sdk/api/activity.h"
#include "sdk/api/dashboard.h"
#include "shell/dashboard/texts.h"

namespace dashboard {

namespace unicode = rich_text::unicode;
using namespace texts;

// ---- Rules

const char* group_name(DueGroup group) {
    switch (group) {
    case DueGroup::Overdue: return "overdue";
    case DueGroup::Today: return "today";
    case DueGroup::Week: return "week";
    case DueGroup::Later: return "later";
    case DueGroup::None: break;
    }
    return "none";
}

const char* tab_name(MyTasksTab tab) {
    switch (tab) {
    case MyTasksTab::Focus: return "focus";
    case MyTasksTab::Overdue: return "overdue";
    case MyTasksTab::Today: return "today";
    case MyTasksTab::Week: return "week";
    case MyTasksTab::All: return "all";
    case MyTasksTab::None: break;
    }
    return "none";
}

// sections() walks this list front to back, so its order is the order on screen. Week also takes
// in overdue and today; None asks for the undated tasks alone.
std::vector<DueGroup> tab_groups(MyTasksTab tab) {
    using G = DueGroup;
    switch (tab) {
    case MyTasksTab::Focus: return {G::Overdue, G::Today};
    case MyTasksTab::Overdue: return {G::Overdue};
    case MyTasksTab::Today: return {G::Today};
    case MyTasksTab::Week: return {G::Overdue, G::Today, G::Week};
    case MyTasksTab::All: return {G::Overdue, G::Today, G::Week, G::Later, G::None};
    case MyTasksTab::None: break;
    }
    return {G::None};
}

// Prepares typed text for matches_search() and matching_projects(), which lower the names but take
// the query as it comes. "  Ship IT " becomes "ship it"; blanks alone become an empty query, which
// matches everything.
std::string search_query(std::string_view text) {
    if (!unicode::is_valid_utf8(text)) return lower(unicode::trim(unicode::make_valid_utf8(text)));
    return lower(unicode::trim(text));
}

// The start date is read just when there is no end date at all, so it does not stand in for an end
// date that fails to parse.
std::optional<QDate> due_date(const Item& item) {
    const auto& text = item.end_date ? item.end_date : item.start_date;
    if (!text) return std::nullopt;
    return parse_day(*text);
}

DueGroup due_group(const Item& item, QDate today) {
    const auto date = due_date(item);
    if (!date) return DueGroup::None;
    if (*date < today) return DueGroup::Overdue;
    if (*date == today) return DueGroup::Today;
    // Qt numbers the days from Monday as 1 to Sunday as 7, so this is the Sunday that ends the
    // current week. A Wednesday adds 4 days; a Sunday adds 0, and a task due tomorrow is then
    // already Later.
    const QDate sunday = today.addDays(7 - today.dayOfWeek());
    return *date <= sunday ? DueGroup::Week : DueGroup::Later;
}

// The query must be lowered beforehand, as search_query() does, since it is compared with lowered
// names.
bool matches_search(std::string_view query, const Item& item) {
    if (query.empty()) return true;
    return lower(item.title).find(query) != std::string::npos || lower(item.project.name).find(query) != std::string::npos;
}

// The time belongs to the date that due_date() chose: the end time with an end date, else the
// start time. For today the time replaces the date; for other days it follows after a comma.
// Without an end date the label gets the "from" wording, except when it is just the word for
// today.
QString due_label(const Item& item, QDate today, std::string_view locale) {
    const bool has_end = item.end_date.has_value();
    const auto date = due_date(item);
    if (!date) return {};
    const auto time = hours_minutes(has_end ? item.end_time : item.start_time);
    if (*date == today) {
        if (!time) return tx("dashboard.today");
        return has_end ? tr_with("dashboard.due_until", "time", q(*time)) : tr_with("dashboard.due_from", "date", q(*time));
    }
    QString text = short_date(*date, locale);
    if (time) text += QStringLiteral(", ") + q(*time);
    return has_end ? text : tr_with("dashboard.due_from", "date", text);
}

// Tasks keep the order of items within a section, and a group without tasks gives no section. The
// sections hold the caller's pointers, so the items must outlive them.
std::vector<TaskSection> sections(const std::vector<DueGroup>& groups, const std::vector<const Item*>& items, QDate today) {
    std::vector<TaskSection> out;
    for (DueGroup group : groups) {
        TaskSection section{group, tx(std::string("dashboard.groups.") + group_name(group)), {}};
        for (const Item* item : items) {
            if (due_group(*item, today) == group) section.tasks.push_back(item);
        }
        if (!section.tasks.empty()) out.push_back(std::move(section));
    }
    return out;
}

std::vector<sdk::Project> matching_projects(const std::vector<sdk::Project>& projects, std::string_view query) {
    std::vector<sdk::Project> out;
    for (const auto& project : projects) {
        if (query.empty() || lower(project.name).find(query) != std::string::npos) out.push_back(project);
    }
    return out;
}

void sort_by_update(std::vector<sdk::Project>& projects) {
    std::stable_sort(projects.begin(), projects.end(), [](const sdk::Project& a, const sdk::Project& b) {
        // A project without an update time goes after those with one. Two without compare as equal
        // both ways, as the sort requires, and keep their given order.
        if (!a.updated_at || !b.updated_at) return a.updated_at.has_value() && !b.updated_at.has_value();
        // b stands on the left to put the newest first; nanoseconds decide within the same second.
        return std::pair(b.updated_at->unix_seconds(), b.updated_at->nanoseconds()) <
               std::pair(a.updated_at->unix_seconds(), a.updated_at->nanoseconds());
    });
}

std::vector<sdk::Column> columns_with_tasks(const sdk::Project& project) {
    std::vector<sdk::Column> out;
    if (!project.columns) return out;
    for (const auto& column : *project.columns) {
        if (column.tasks_count && *column.tasks_count > 0) out.push_back(column);
    }
    return out;
}

bool passes(const sdk::ActivityEvent& event, ActorFilter filter) {
    // An event without an actor counts as not made by an agent, so it passes People but not
    // Agents.
    const bool agent = event.actor && event.actor->is_agent;
    return filter == ActorFilter::All || (filter == ActorFilter::People && !agent) || (filter == ActorFilter::Agents && agent);
}

std::vector<sdk::ActivityEvent> events_by_actor(const std::vector<sdk::ActivityEvent>& events, ActorFilter filter) {
    std::vector<sdk::ActivityEvent> out;
    for (const auto& event : events) {
        if (passes(event, filter)) out.push_back(event);
    }
    return out;
}

QString ActivityRow::text() const {
    const auto* e = event();
    if (!e) return heading_text;
    return e->actor ? q(e->actor->display_label()) : tx("dashboard.someone");
}

QString ActivityRow::action() const {
    const auto* e = event();
    if (!e) return {};
    QString verb = tx("dashboard.verbs." + e->verb);
    // A text that still begins with the key's prefix is taken as untranslated, and the raw verb is
    // shown instead.
    if (verb.startsWith(QStringLiteral("dashboard.verbs."))) verb = q(e->verb);
    return e->subject_label ? verb + QStringLiteral(" «") + q(*e->subject_label) + QStringLiteral("»") : verb;
}

// overdue must not be null: it is written before data is looked at.
QString counts_text(const sdk::DashboardGetResult* data, const std::string& project_id, bool* overdue) {
    *overdue = false;
    if (data) {
        const auto& map = data->my_tasks.projects;
        auto found = map.find(project_id);
        if (found != map.end() && found->second.mine > 0) {
            *overdue = found->second.overdue > 0;
            QString text = tr_plural("dashboard.mine", found->second.mine);
            if (*overdue) text += QStringLiteral(" \u00B7 ") + tr_plural("dashboard.overdue_short", found->second.overdue);
            return text;
        }
        // The flag does not depend on mine: with mine 0 and overdue 2 the text is the "none" one,
        // yet overdue is true.
        if (found != map.end()) *overdue = found->second.overdue > 0;
    }
    return tx("dashboard.none_mine");
}

std::vector<SummaryPiece> summary(const sdk::DashboardGetResult& data) {
    const auto overdue = data.my_tasks.counts.overdue;
    const auto today = data.my_tasks.counts.today;
    std::vector<SummaryPiece> pieces;
    const SummaryPiece overdue_part{tr_plural("dashboard.overdue_tasks", overdue), "danger"};
    const SummaryPiece today_part{tr_plural("dashboard.today_tasks", today), "strong"};
    if (overdue > 0 && today > 0) {
        pieces = {{tx("dashboard.you_have"), "plain"}, overdue_part, {tx("dashboard.and"), "plain"}, today_part};
    } else if (overdue > 0) {
        pieces = {{tx("dashboard.you_have"), "plain"}, overdue_part};
    } else if (today > 0) {
        pieces = {{tx("dashboard.today_you_have"), "plain"}, today_part};
    } else {
        pieces = {{tx("dashboard.clear"), "plain"}};
    }
    // The set counts distinct tasks, not runs: three runs on two tasks give 2, and a run without a
    // task adds nothing.
    std::set<std::string> tasks;
    for (const auto& run : data.agent_runs) {
        if (run.task) tasks.insert(run.task->id);
    }
    if (!tasks.empty()) pieces.push_back({tr_plural("dashboard.agents_working", std::int64_t(tasks.size())), "plain"});
    return pieces;
}

RunLine run_line(const sdk::DashboardGetResultAgentRun& run, sdk::Instant now) {
    RunLine line;
    line.label = run.agent.username ? QStringLiteral("@") + q(*run.agent.username) : q(run.agent.display_label());
    const bool running = run.status == "running";
    // Without a step of its own, a run in any status but "running" shows as starting, and a
    // running one shows no step.
    line.step = run.step ? q(*run.step) : !running ? tx("dashboard.starting") : QString();
    if (running && run.started_at) {
        if (auto started = sdk::Instant::parse(*run.started_at)) {
            // Held at zero in case the start lies after now. Minutes are not split into hours: 125
            // seconds give 2:05 and 3725 give 62:05.
            const std::int64_t seconds = std::max<std::int64_t>(0, now.unix_seconds() - started->unix_seconds());
            line.elapsed = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return line;
}

int day_bar_height(std::int64_t count) {
    if (count <= 0) return 2;  // no negative height for a count below zero
    // Four per count on a base of 2, stopped at 18: a count of 1 gives 6, 3 gives 14, and 4 or
    // more give 18.
    return int(std::min<std::int64_t>(4 * count + 2, 18));
}

QCoro::Task<LoadAnswers> fetch_dashboard_and_activity(std::shared_ptr<sdk::ApiClient> api) {
    // Both start now (the tasks run to their first suspension at once); then both are awaited.
    auto dashboard = sdk::dashboard::get(api);
    auto activity = sdk::activity::list(api);
    LoadAnswers answers;
    // If the activity arrives first, its answer waits in its task until the dashboard's has been
    // stored.
    answers.dashboard.emplace(co_await std::move(dashboard));
    answers.activity.emplace(co_await std::move(activity));
    co_return answers;
}

}  // namespace dashboard
