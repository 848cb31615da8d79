// The dashboard's texts and the rows of its lists, made again from the answers and the filters.
#include "shell/dashboard/dashboard.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <set>

#include "avatar.h"
#include "i18n.h"
#include "profile.h"
#include "rich_text/unicode.h"
#include "shell/dashboard/texts.h"

namespace dashboard {

using namespace texts;

namespace {

// A row's key that no earlier row of the list has: `base`, else `base` followed by "#2", "#3", …
// (the service may list a date or a task twice; each entry is a row of its own).
std::string unique_key(std::set<std::string>& used, const std::string& base) {
    // "task-7" met three times gives "task-7", "task-7#2" and "task-7#3"; the same order of
    // entries gives the same keys on the next build.
    std::string key = base;
    for (int n = 2; used.count(key) != 0; ++n) key = base + "#" + std::to_string(n);
    used.insert(key);
    return key;
}

}  // namespace

// ---- Texts

QString Dashboard::date_line() const {
    const QDate date = local_today();
    return long_date(date, locale()).toUpper();
}

QString Dashboard::greeting() const {
    const QString name = services_.user_label ? services_.user_label() : QString();
    QString text = tx("dashboard.hello");
    text.replace(QStringLiteral("%{name}"), name);
    return text;
}

// Fills the summary line and the tab bar. refresh() does not call it, so a change of tab, day or
// counts shows in the header after a call of its own.
void Dashboard::build_header() {
    std::vector<SummaryRow> pieces;
    if (data_) {
        int position = 0;
        for (auto& piece : summary(*data_)) pieces.push_back({position++, std::move(piece.text), std::move(piece.tone)});
    }
    summary_rows_.replace(std::move(pieces));

    std::vector<TabRow> tabs;
    const auto* counts = data_ ? &data_->my_tasks.counts : nullptr;
    // Focus and Week both take in the overdue tasks: with 2 overdue, 3 today and 6 in the week
    // they show 5 and 8. The Overdue and Today tabs have no entry here; filter_label() names them
    // instead.
    const std::pair<MyTasksTab, std::int64_t> bar[] = {
        {MyTasksTab::Focus, counts ? counts->overdue + counts->today : 0},
        {MyTasksTab::Week, counts ? counts->week + counts->overdue : 0},
        {MyTasksTab::All, counts ? counts->all : 0},
        {MyTasksTab::None, counts ? counts->none : 0},
    };
    for (const auto& [tab, count] : bar) {
        const std::string name = tab_name(tab);
        // Without an answer a tab has no count at all, which differs from 0. A selected day takes
        // the mark from every tab.
        tabs.push_back({name, int(tab), tx("dashboard.tabs." + name),
                        counts ? std::optional<qint64>(count) : std::nullopt, !selected_day_ && tab_ == tab});
    }
    tab_rows_.replace(std::move(tabs));
}

QString Dashboard::filter_label() const {
    if (selected_day_) return long_date(*selected_day_, locale());
    if (tab_ == MyTasksTab::Overdue) return tx("dashboard.groups.overdue");
    if (tab_ == MyTasksTab::Today) return tx("dashboard.groups.today");
    return {};
}

QString Dashboard::overdue_note() const {
    if (!data_) return {};
    // The first overdue item is taken as the oldest without comparing dates, so the items need to
    // come with the earliest due date first. Due on 3 March with today 8 March gives 5 days.
    for (const auto& item : data_->my_tasks.items) {
        if (due_group(item, today_) == DueGroup::Overdue) {
            return tr_plural("dashboard.notes.oldest", due_date(item)->daysTo(today_));
        }
    }
    return tx("dashboard.notes.no_overdue");
}

// ---- Rows

void Dashboard::refresh(unsigned parts) {
    profile::ScopedSpan span("dashboard");
    // Each bit of the mask rebuilds one list; several together still end in one changed(), sent
    // after the models are filled.
    if (parts & Tasks) build_tasks();
    if (parts & Projects) build_projects();
    if (parts & Activity) build_activity();
    if (parts & Agents) build_agents();
    Q_EMIT changed();
}

std::optional<std::vector<sdk::ActivityEvent>> Dashboard::activity() const {
    if (!activity_) return std::nullopt;
    std::vector<sdk::ActivityEvent> events;
    for (const auto& page : *activity_) events.insert(events.end(), page->begin(), page->end());
    return events;
}

// Rebuilds the task list, its empty and later texts, and the week strip. Tasks are filtered by the
// search, grouped into sections, turned into rows and last given their positions. A selected day
// takes the place of the tab's groups.
void Dashboard::build_tasks() {
    std::vector<TaskRow> rows;
    std::vector<WeekCell> cells;
    empty_text_.clear();
    later_text_.clear();
    if (!data_) {
        task_rows_.replace({});
        week_cells_.replace({});
        task_rows_height_ = 0;
        update_shown_task_rows();
        return;
    }
    const std::string loc = locale();
    const std::string query = this->query();
    // Pointers into data_, as are those in the sections and agents below; data_ must stay
    // unchanged until the rows are made.
    std::vector<const Item*> kept;
    for (const auto& item : data_->my_tasks.items) {
        if (matches_search(query, item)) kept.push_back(&item);
    }
    std::vector<TaskSection> list;
    if (selected_day_) {
        // Week is just the group this section carries; its tasks are picked by date, whatever
        // their own due group is.
        TaskSection day{DueGroup::Week, long_date(*selected_day_, loc), {}};
        for (const Item* item : kept) {
            // selected_day_ holds a value here, so an item without a due date does not match.
            if (due_date(*item) == selected_day_) day.tasks.push_back(item);
        }
        if (!day.tasks.empty()) list.push_back(std::move(day));
    } else {
        list = sections(tab_groups(tab_), kept, today_);
    }
    const auto& runs = data_->agent_runs;
    std::set<std::string> task_keys;
    for (const auto& section : list) {
        TaskRow header;
        header.key = std::string("group-") + group_name(section.group);
        header.header = true;
        header.label = section.label;
        header.group = int(section.group);
        header.count = std::int64_t(section.tasks.size());
        header.can_move_all = section.group == DueGroup::Overdue && !selected_day_;
        rows.push_back(std::move(header));
        for (const Item* item : section.tasks) {
            TaskRow row;
            row.key = unique_key(task_keys, "task-" + item->id);
            row.label = q(item->title);
            row.group = int(section.group);
            row.task_id = item->id;
            row.project_slug = item->project.slug;
            row.project_name = q(item->project.name);
            row.project_color = q(item->project.color);
            row.column_color = q(item->column.color);
            row.due_text = due_label(*item, today_, loc);
            // Taken from the item and not the section: under a selected day the section is Week
            // even for overdue tasks, and those can be postponed too.
            const DueGroup group = due_group(*item, today_);
            row.can_postpone = group == DueGroup::Overdue || group == DueGroup::Today;
            std::vector<const sdk::UserBrief*> agents;
            for (const auto& run : runs) {
                if (run.task && run.task->id == item->id) agents.push_back(&run.agent);
            }
            if (agents.size() == 1) {
                row.agent_text = tr_with("dashboard.agent_working", "name", q(agents.front()->display_label()));
            } else if (agents.size() > 1) {
                row.agent_text = tr_plural("dashboard.agents_on_it", std::int64_t(agents.size()));
                for (size_t i = 0; i < agents.size() && i < 3; ++i)
                    row.agent_avatars.push_back(QVariant::fromValue(avatar::user_avatar(*agents[i], 20)));
            }
            rows.push_back(std::move(row));
        }
    }
    if (list.empty()) {
        empty_text_ = selected_day_ ? tx("dashboard.empty.day") : tx(std::string("dashboard.empty.") + tab_name(tab_));
    }
    if (!selected_day_ && tab_ == MyTasksTab::Focus) {
        std::int64_t later = 0;
        // A true comparison adds 1. The count covers tasks that passed the search, as the list
        // does.
        for (const Item* item : kept) later += due_group(*item, today_) == DueGroup::Week;
        if (later > 0) later_text_ = tr_plural("dashboard.later_this_week", later);
    }
    // Each row starts where the one above ends: heights 30, 50 and 50 give tops 0, 30 and 80 and a
    // total of 130. This has to run before the rows are moved into the model.
    double top = 0;
    for (auto& row : rows) {
        row.top = top;
        top += row.height();
    }
    task_rows_height_ = top;
    task_rows_.replace(std::move(rows));
    update_shown_task_rows();

    std::set<std::string> cell_keys;
    for (const auto& entry : data_->my_tasks.week) {
        const auto day = parse_day(entry.date);
        if (!day) continue;
        WeekCell cell;
        cell.date = entry.date;
        cell.is_today = *day == today_;
        cell.label = cell.is_today ? tx("dashboard.today") : weekday_abbreviation(*day, loc);
        cell.count = entry.count;
        // Today's cell is also marked by the Today tab, as long as no day is selected, so both
        // ways of filtering to today look alike.
        cell.selected = selected_day_ == day || (cell.is_today && !selected_day_ && tab_ == MyTasksTab::Today);
        cell.bar = day_bar_height(entry.count);
        cell.key = unique_key(cell_keys, cell.date);
        cells.push_back(std::move(cell));
    }
    week_cells_.replace(std::move(cells));
}

void Dashboard::build_projects() {
    // The projects in the dashboard answer win over the separately held projects_; with neither,
    // the state is loading.
    const std::vector<sdk::Project>* source = data_ ? &data_->projects : projects_ ? &*projects_ : nullptr;
    std::vector<ProjectRow> rows;
    projects_toggle_.clear();
    matching_count_ = 0;
    if (!source) {
        projects_state_ = ProjectsLoading;
        project_rows_.replace({});
        return;
    }
    // No projects at all, which is not the same as a search without matches: that one stays in
    // ProjectsShown with no rows.
    if (source->empty()) {
        projects_state_ = ProjectsFirst;
        project_rows_.replace({});
        return;
    }
    projects_state_ = ProjectsShown;
    const std::string query = this->query();
    auto matching = matching_projects(*source, query);
    sort_by_update(matching);
    matching_count_ = int(matching.size());
    // Of 7 matching projects 4 show until the list is expanded; a search shows all its matches.
    // matching_count_ keeps the full 7.
    const size_t shown = shows_all_projects_ || !query.empty() ? matching.size() : std::min<size_t>(4, matching.size());
    const auto now = this->now();
    for (size_t i = 0; i < shown; ++i) {
        const auto& project = matching[i];
        ProjectRow row;
        row.id = project.id;
        row.slug = project.slug;
        row.name = q(project.name);
        row.color = q(project.color);
        row.avatar_url = q(project.avatar_url);
        row.counts = counts_text(data_ ? &*data_ : nullptr, project.id, &row.overdue);
        if (project.updated_at) row.updated = tr_with("dashboard.updated", "when", time_ago(*project.updated_at, now, services_.zone));
        // Relies on columns_with_tasks() returning columns whose tasks_count is set.
        for (const auto& column : columns_with_tasks(project))
            row.segments.push_back(QVariantMap{{"grow", qint64(*column.tasks_count)}, {"color", q(column.color)}});
        if (data_) {
            for (const auto& run : data_->agent_runs) row.live += run.project.id == project.id;
        }
        rows.push_back(std::move(row));
    }
    // With 4 or fewer nothing is hidden, so there is nothing to toggle; a search already shows
    // everything.
    if (matching.size() >= 5 && query.empty()) {
        projects_toggle_ = shows_all_projects_ ? tx("dashboard.collapse")
                                               : tr_with("dashboard.all_projects", "n", QString::number(matching.size()));
    }
    project_rows_.replace(std::move(rows));
}

void Dashboard::build_activity() {
    activity_empty_.clear();
    activity_empty_rows_ = false;
    // Without an answer both the list and the empty text stay blank, so that waiting does not read
    // as an empty history.
    if (!activity_) {
        activity_rows_.replace({});
        return;
    }
    std::vector<ActivityRow> rows;
    std::size_t events = 0;
    for (const auto& page : *activity_) events += page->size();
    rows.reserve(events + 32);
    const QDate today = local_today();
    // One object for the whole build, so neighbouring events in the same stretch of the zone share
    // one offset lookup.
    LocalDates dates(services_.zone);
    std::optional<QDate> heading_date;
    int headings = 0;
    for (const auto& page : *activity_) {
        for (std::size_t i = 0; i < page->size(); ++i) {
            const auto& event = (*page)[i];
            // Filtering comes before the heading, so a day whose events are all filtered out gets
            // none.
            if (!passes(event, actor_filter_)) continue;
            // An event without a time opens no heading and stays under the one above it.
            if (event.created_at) {
                const QDate date = dates(*event.created_at);
                if (date != heading_date) {
                    heading_date = date;
                    ActivityRow heading;
                    // The running number keeps keys apart when a date comes back later in the
                    // list, for example "day-1-2024-03-05" and "day-3-2024-03-05".
                    heading.key = "day-" + std::to_string(++headings) + "-" + date.toString(Qt::ISODate).toStdString();
                    heading.heading = true;
                    heading.heading_text = (date == today ? tx("dashboard.today") : numeric_date(date)).toUpper();
                    rows.push_back(std::move(heading));
                }
            }
            rows.push_back(ActivityRow{"event-" + event.id, false, {}, page, i});
        }
    }
    // A heading is added together with its first event, so no rows means that no event passed the
    // filter.
    if (rows.empty()) {
        activity_empty_rows_ = true;
        activity_empty_ = actor_filter_ == ActorFilter::All ? tx("dashboard.activity_empty") : tx("dashboard.activity_empty_filtered");
    }
    activity_rows_.replace(std::move(rows));
}

void Dashboard::build_agents() {
    std::vector<AgentCard> cards;
    if (data_) {
        const auto now = this->now();
        std::vector<std::vector<const sdk::DashboardGetResultAgentRun*>> groups;
        for (const auto& run : data_->agent_runs) {
            // Runs on the same task share a card, in the order their tasks first appear. A run
            // without a task joins no group and gets a card of its own.
            auto found = run.task ? std::find_if(groups.begin(), groups.end(),
                                                 [&](const auto& g) { return g.front()->task && g.front()->task->id == run.task->id; })
                                  : groups.end();
            if (found != groups.end()) found->push_back(&run);
            else groups.push_back({&run});
        }
        for (const auto& group : groups) {
            const auto& first = *group.front();
            AgentCard card;
            // The card takes its key and details from the group's first run, so the key changes
            // once another run comes first.
            card.key = "run-" + first.id;
            card.task_id = first.task ? first.task->id : std::string();
            card.title = first.task ? q(first.task->title) : QString();
            card.project_slug = first.project.slug;
            card.project_name = q(first.project.name);
            card.project_color = q(first.project.color);
            for (const auto* run : group) {
                const RunLine line = run_line(*run, now);
                card.runs.push_back(QVariantMap{{"label", line.label},
                                                {"step", line.step},
                                                {"elapsed", line.elapsed},
                                                {"avatar", QVariant::fromValue(avatar::user_avatar(run->agent, 28))}});
            }
            cards.push_back(std::move(card));
        }
    }
    agent_cards_.replace(std::move(cards));
}


}  // namespace dashboard
