/*
 * Turns a task's comments, agent runs, automation runs and history into the rows and filter chips
 * that the activity list shows. Free functions do the pure steps: assemble builds the timeline,
 * then it is counted, filtered, folded and given day dividers. ActivityView::rebuild runs these in
 * a fixed order on the loaded task, adds the reading state, body editors and arrivals, and
 * replaces both models. Signals, timers and user actions lead back to rebuild instead of patching
 * rows. State that must outlast a rebuild (open folds, revealed windows, arrival times, editors)
 * therefore lives in the view.
 */
#include "task/activity_view.h"

// g++ 12 takes the moves of TimelineItem's variant for reads of uninitialised members once
// enough of this file is inlined; the values are always constructed.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <QDateTime>
#include <QQmlEngine>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "abilities.h"
#include "avatar.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/date_picker.h"
#include "kit/theme.h"
#include "profile.h"
#include "rich_text/editor_view.h"
#include "sdk/json_equal.h"
#include "session.h"
#include "attachment_cache/mod.h"
#include "task/attachment_tiles.h"
#include "task/changes.h"
#include "task/comment_files.h"
#include "task/viewer/mod.h"
#include "task/model.h"
#include "task/timeline_window.h"

namespace activity {
namespace {

// Slack in seconds before a run's start, used in two places of assemble: to find the comment that
// is a run's result, and to decide whether a run in a thread has been answered.
constexpr std::int64_t result_before_seconds = 3;
constexpr std::int64_t result_after_seconds = 60;
// Wait after the last comment queued as read. mark_comment_read restarts the timer for each
// accepted id, so ids accepted at 0 ms and 500 ms go out in one flush at about 1300 ms.
constexpr auto read_flush_delay = std::chrono::milliseconds(800);

QString q(const std::string& text) { return QString::fromStdString(text); }

// Both comment_entry and open_comment_file split through here, so the index given out by the first
// finds the same file in the second. An attachment without a media kind yields nullopt.
CommentAttachments split_comment_files(const std::vector<sdk::TaskAttachment>& attachments) {
    return split_attachments(attachments, [](const sdk::TaskAttachment& attachment) -> std::optional<std::uint8_t> {
        const auto kind = attachments::media_kind(attachment);
        if (!kind) return std::nullopt;
        return std::uint8_t(*kind);
    });
}
QString tr_key(std::string_view key) { return q(i18n::translate(key)); }

// No time becomes an invalid QVariant, which run_label reads back as "not started" or "not
// finished". A double holds whole milliseconds exactly up to 2^53, far beyond the dates used here.
QVariant time_ms(const std::optional<sdk::Instant>& time) {
    return time ? QVariant(double(time->unix_milliseconds())) : QVariant();
}

// Statuses other than these two count as finished, failed and cancelled ones included. It decides
// which runs may own a result comment and whether the one-second tick keeps going.
bool is_active(const sdk::AgentRun& run) {
    const auto status = run.status.value();
    return status == sdk::AgentRunStatus::Pending || status == sdk::AgentRunStatus::Running;
}

// Gives null both without a payload and without the member. The pointer leads into the event's own
// payload, so it holds only while the event lives unchanged.
const sdk::Json* payload_member(const sdk::ActivityEvent& event, const char* name) {
    if (!event.payload) return nullptr;
    const auto found = event.payload->find(name);
    return found == event.payload->end() ? nullptr : &found->second;
}

// A member of another JSON type is treated like a missing one, so callers need just one fallback.
std::optional<std::string> payload_string(const sdk::ActivityEvent& event, const char* name) {
    const auto* value = payload_member(event, name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The document as a JSON object, or the plain body as a JSON string. Because the two differ in
// type, refresh_editors also notices a comment that goes from plain text to a document.
sdk::Json content_of(const sdk::TaskComment& comment) {
    if (comment.body_doc) {
        sdk::Json object = sdk::Json::object();
        for (const auto& [key, value] : *comment.body_doc) object[key] = value;
        return object;
    }
    return sdk::Json(comment.body);
}

// Monday comes first because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday;
// day_label subtracts 1 to get the index.
constexpr const char* en_weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* ru_weekdays[] = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"};

}  // namespace

// Mirrors the earliest instant: its seconds negated, with the last nanosecond of that second. It
// is the ceiling that shifted stops at.
sdk::Instant latest_instant() { return sdk::Instant::from_unix(-timeline::min_instant().unix_seconds(), 999'999'999); }

// Adds seconds but stops at the ends of the range instead of overflowing. With -3, an instant less
// than 3 s above the floor gives the floor, so a run timed at the earliest instant still gets a
// usable window.
sdk::Instant shifted(const sdk::Instant& instant, std::int64_t seconds) {
    const auto floor = timeline::min_instant();
    const auto ceiling = latest_instant();
    const auto base = instant.unix_seconds();
    // The shift is moved to the limit's side of the comparison, so the sum is computed only once
    // it is known to fit. Taking the minimum keeps an instant that already lies below the floor as
    // it is.
    if (seconds < 0 && base < floor.unix_seconds() - seconds) return std::min(instant, floor);
    if (seconds > 0 && base > ceiling.unix_seconds() - seconds) return std::max(instant, ceiling);
    return sdk::Instant::from_unix(base + seconds, instant.nanoseconds());
}

ActivityModel::ActivityModel(QObject* parent)
    : kit::RecordListModel<ActivityRow, &ActivityRow::key>(
          {
              kit::role("row_key", &ActivityRow::key),
              kit::role<ActivityRow>("kind", [](const ActivityRow& row) { return int(row.kind); }),
              kit::role("entry", &ActivityRow::entry),
          },
          parent) {}

namespace {

// The kind goes out as the number that set_filter takes back.
const kit::RecordRoles<FilterChip> chip_roles = {
    kit::role<FilterChip>("kind", [](const FilterChip& chip) { return int(chip.kind); }),
    kit::role("name", &FilterChip::name),
    kit::role("label", &FilterChip::label),
};

}  // namespace

// A thread is filed by the author of its root alone: an agent's reply in a person's thread leaves
// it under Comments, and a person's reply in an agent's thread leaves it under Agents. A root
// without an author, such as a guest's, is a comment. GitHub events fall to Changes through the
// default.
ActivityFilter filter_kind(const TimelineItem& item) {
    switch (item.kind()) {
    case TimelineItem::Kind::Thread: {
        const auto& root = item.as<TimelineItem::Thread>()->root;
        return root.author && root.author->is_agent ? ActivityFilter::Agents : ActivityFilter::Comments;
    }
    case TimelineItem::Kind::Agent: return ActivityFilter::Agents;
    case TimelineItem::Kind::Automation: return ActivityFilter::Automations;
    default: return ActivityFilter::Changes;
    }
}

// Gives a run at most one place: on the comment that is its result, inside the thread that it
// refers to, or alone in the timeline. A run already answered in its thread gets none. Result runs
// are settled first because the later steps skip them.
Assembly assemble(const std::vector<sdk::TaskComment>& comments, const std::vector<sdk::AgentRun>& runs,
                  const std::vector<sdk::TasksAutomationRunsResult>& automations,
                  const std::vector<sdk::ActivityEvent>& history) {
    Assembly out;
    const auto map = comment_map(comments);
    // Each comment's thread root, and the comments of each author in list order: the run rules
    // below look only at the comments of the run's agent.
    std::vector<std::string_view> roots;
    roots.reserve(comments.size());
    // The keys are views into the author ids of comments, which outlives this map. The values are
    // indexes in list order, and the result search below depends on that order.
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_author;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        roots.push_back(thread_root_id(map, comments[i]));
        if (comments[i].author) by_author[comments[i].author->id].push_back(i);
    }
    // Lets comments_of return a reference for an agent who wrote nothing, without adding an entry
    // to the map.
    static const std::vector<std::size_t> none;
    const auto comments_of = [&](const std::string& agent_id) -> const std::vector<std::size_t>& {
        const auto found = by_author.find(agent_id);
        return found == by_author.end() ? none : found->second;
    };

    // Result runs: a finished run whose agent wrote a comment from 3 s before its start to
    // 60 s after its end; the last such comment in the list.
    for (const auto& run : runs) {
        if (is_active(run)) continue;
        const auto start = timeline::run_time(run);
        // Without a finish time the window closes 60 s after the start. A run from second 100 to
        // second 160 accepts comments from 97 to 220, both ends included.
        const auto end = run.finished_at ? *run.finished_at : start;
        const auto from = shifted(start, -result_before_seconds);
        const auto to = shifted(end, result_after_seconds);
        const sdk::TaskComment* found = nullptr;
        for (const auto i : comments_of(run.agent_id)) {
            // A comment without a creation time counts as written at the earliest instant, so it
            // falls outside the window of a normally dated run.
            const auto created = timeline::or_min(comments[i].created_at);
            // No break here: a later match overwrites an earlier one, which leaves the last
            // fitting comment in list order.
            if (created >= from && created <= to) found = &comments[i];
        }
        // A comment carries one run. When two runs find the same comment, the later run in the
        // list replaces the earlier.
        if (found) out.result_runs[found->id] = run;
    }
    // Collected from the finished map and not while matching, so a run that lost its comment to
    // another is missing here and is still placed by the next loop.
    std::set<std::string> result_run_ids;
    for (const auto& [comment_id, run] : out.result_runs) result_run_ids.insert(run.id);

    std::unordered_map<std::string, std::vector<sdk::AgentRun>> thread_runs;
    std::vector<sdk::AgentRun> alone;
    for (const auto& run : runs) {
        if (result_run_ids.contains(run.id)) continue;
        std::vector<std::string> ids;
        // A present list of ids takes precedence, even an empty one; the single id is read only
        // without a list. The first id that still has a comment becomes the anchor.
        if (run.comment_ids) ids = *run.comment_ids;
        else if (run.comment_id) ids.push_back(*run.comment_id);
        const sdk::TaskComment* anchor = nullptr;
        for (const auto& id : ids) {
            const auto found = map.find(id);
            if (found != map.end()) {
                anchor = found->second;
                break;
            }
        }
        // None of the comments named exists here, or none was named: the run becomes an entry of
        // its own through agent_items.
        if (!anchor) {
            alone.push_back(run);
            continue;
        }
        const auto root = thread_root(map, *anchor);
        // The run is dropped from the thread if its agent wrote there from 3 s before the run's
        // time onwards. This has no upper limit and applies to active runs too, unlike the result
        // window above.
        const auto since = shifted(timeline::run_time(run), -result_before_seconds);
        const auto& own = comments_of(run.agent_id);
        const bool answered = std::any_of(own.begin(), own.end(), [&](std::size_t i) {
            return timeline::or_min(comments[i].created_at) >= since && roots[i] == root;
        });
        if (!answered) thread_runs[root].push_back(run);
    }

    // Every root, run and automation, and the GitHub events at most: no growing on the way.
    std::vector<TimelineItem> main;
    main.reserve(comments.size() + alone.size() + automations.size() + history.size());
    auto replies = replies_by_root(comments, map);
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const auto& comment = comments[i];
        // Replies are skipped here because they enter with their root, through the replies map.
        if (roots[i] != comment.id) continue;
        std::vector<std::pair<sdk::Instant, timeline::ThreadEntry>> entries;
        for (auto& [time, reply] : replies[comment.id]) entries.emplace_back(time, timeline::ThreadEntry{std::move(reply)});
        if (const auto found = thread_runs.find(comment.id); found != thread_runs.end()) {
            for (auto& run : found->second) entries.emplace_back(timeline::run_time(run), timeline::ThreadEntry{std::move(run)});
            thread_runs.erase(found);
        }
        // Stable on purpose: at equal times the order of insertion stays, which is replies before
        // runs.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        TimelineItem::Thread thread{comment, {}};
        thread.entries.reserve(entries.size());
        for (auto& entry : entries) thread.entries.push_back(std::move(entry.second));
        main.push_back(TimelineItem{std::move(thread)});
    }
    agent_items(main, alone);
    for (const auto& run : automations) main.push_back(TimelineItem{TimelineItem::Automation{run}});
    github_items(main, history);
    // Threads, runs, automations and GitHub events are complete by now; the change events from the
    // same history are merged in last.
    out.items = timeline::merge_history(std::move(main), change_events(history));
    return out;
}

// The five kinds are listed even at zero, so that rebuild can read them with at(). All starts as
// the total and is not touched by the loop, since filter_kind never returns it.
FilterCounts count_kinds(const std::vector<TimelineItem>& items) {
    FilterCounts counts{{ActivityFilter::All, std::int64_t(items.size())},
                        {ActivityFilter::Comments, 0},
                        {ActivityFilter::Agents, 0},
                        {ActivityFilter::Automations, 0},
                        {ActivityFilter::Changes, 0}};
    for (const auto& item : items) ++counts[filter_kind(item)];
    return counts;
}

std::vector<TimelineItem> filtered(std::vector<TimelineItem> items, ActivityFilter filter) {
    if (filter == ActivityFilter::All) return items;
    std::erase_if(items, [&](const TimelineItem& item) { return filter_kind(item) != filter; });
    return items;
}

// Gathers neighbouring change groups in pending and hands each stretch to fold_changes as soon as
// another kind of item follows. Since rebuild filters first, groups that had a comment between
// them can become one stretch under the Changes filter.
std::vector<TimelineItem> folded(std::vector<TimelineItem> items, const std::set<std::string>& expanded_folds) {
    std::vector<TimelineItem> out, pending;
    out.reserve(items.size());
    for (auto& item : items) {
        if (item.kind() == TimelineItem::Kind::Changes) {
            pending.push_back(std::move(item));
            continue;
        }
        fold_changes(expanded_folds, pending, out);
        out.push_back(std::move(item));
    }
    // The timeline may end in changes, with no later item to close the stretch.
    fold_changes(expanded_folds, pending, out);
    return out;
}

// Puts a divider before the first item of each local day and after each gap. The items have to be
// in time order already, because a date is compared only with the one before it.
std::vector<TimelineItem> with_day_dividers(std::vector<TimelineItem> items) {
    std::vector<TimelineItem> out;
    out.reserve(items.size() + 8);
    timeline::LocalDate current;
    bool has_current = false;
    std::set<timeline::LocalDate> placed;
    for (auto& item : items) {
        if (item.kind() == TimelineItem::Kind::Gap) {
            // Forgets the day, so that the item after the gap gets a divider even if it has the
            // same date as the one before the gap.
            has_current = false;
            out.push_back(std::move(item));
            continue;
        }
        const auto date = timeline::local_date(item.timestamp());
        if (!has_current || date != current) {
            TimelineItem::Day day{date, std::nullopt};
            // A day that goes on after a gap has a divider already: this one is told apart by
            // the entry it stands above.
            if (!placed.insert(date).second) day.before = item.key();
            out.emplace_back().content.emplace<TimelineItem::Day>(std::move(day));
            current = date;
            has_current = true;
        }
        out.push_back(std::move(item));
    }
    return out;
}

// Gives "m:ss" below an hour and "h:mm:ss" from there on: 125 s is 2:05 and 3725 s is 1:02:05. An
// open end is measured up to now, and a run that has not started gives an empty text.
std::string elapsed_label(const std::optional<sdk::Instant>& start, const std::optional<sdk::Instant>& end,
                          const sdk::Instant& now) {
    if (!start) return {};
    const auto finish = end ? *end : now;
    std::int64_t seconds = finish.unix_seconds() - start->unix_seconds();
    // Whole seconds, the fraction dropped toward zero.
    if (finish.nanoseconds() < start->nanoseconds()) --seconds;
    // The wall clock here can be behind the one that stamped the start; the label then stays at
    // 0:00 instead of going negative.
    if (seconds < 0) seconds = 0;
    char text[64];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

// Today and yesterday get words, other dates the weekday, day and month, and the result is in
// upper case. Both dates have to be in the same local calendar, as timeline::local_date gives
// them.
std::string day_label(const timeline::LocalDate& date, const timeline::LocalDate& today, std::string_view locale) {
    const QDate day(int(date.year), date.month, date.day);
    const QDate current(int(today.year), today.month, today.day);
    QString label;
    if (date == today) {
        label = tr_key("task.today");
    } else if (day.isValid() && current.isValid() && day.addDays(1) == current) {
        label = tr_key("task.yesterday");
    } else if (!day.isValid()) {
        // A date that QDate rejects has no weekday to look up, so its plain key is shown; this
        // branch must stay ahead of the table access below.
        label = q(timeline::date_key(date));
    } else {
        // Only the first two letters count, so "ru-RU" matches as well. Other locales use the
        // English names and order.
        const bool russian = locale.size() >= 2 && locale.substr(0, 2) == "ru";
        const auto weekday = QString::fromUtf8((russian ? ru_weekdays : en_weekdays)[day.dayOfWeek() - 1]);
        const auto month = kit::month_name_after_day(locale, day.month());
        // The placeholders are the same but the arguments change places: Russian puts the day
        // before the month, English the month before the day, as in "MONDAY, MAY 5" after the
        // upper-casing.
        label = russian ? QStringLiteral("%1, %2 %3").arg(weekday).arg(day.day()).arg(month)
                        : QStringLiteral("%1, %2 %3").arg(weekday, month).arg(day.day());
    }
    return label.toUpper().toStdString();
}

// Runs from 0 at the arrival to 1 at the end of the span and stays there. The cubic curve is quick
// at first and slows down: half of the span gives 1 - 0.5^3 = 0.875.
float arrival_progress(MonotonicTime seen, MonotonicTime now, bool low_vision) {
    // A time before the arrival counts as its very start; a negative age would otherwise give a
    // progress below 0.
    if (now < seen) return 0.0f;
    const double span = double(std::chrono::duration_cast<std::chrono::nanoseconds>(low_vision ? fresh_for_low_vision : fresh_for).count());
    const double age = double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - seen).count());
    const double t = std::min(1.0, age / span);
    const double left = 1.0 - t;
    return float(1.0 - left * left * left);
}

// The local time of day as "HH:MM"; empty without a time or when Qt cannot represent it, which
// comment_entry also uses to leave out the "edited" note.
std::string clock_time(const std::optional<sdk::Instant>& time) {
    if (!time) return {};
    const auto utc = QDateTime::fromMSecsSinceEpoch(time->unix_milliseconds(), QTimeZone::utc());
    if (!utc.isValid()) return {};
    // The zone's offset at the instant, then the time of day: a conversion of the date-time
    // and its formatting cost several times more, once per entry of every rebuild.
    const std::int64_t local = time->unix_seconds() + timeline::DesktopZone::current().offsetFromUtc(utc);
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again. A local time of -60 gives 86340, which is 23:59 on the day before the epoch.
    const auto of_day = ((local % 86400) + 86400) % 86400;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", int(of_day / 3600), int(of_day % 3600 / 60));
    return text;
}

// Gives the translation key, the colour name and whether the run is still working. Statuses not
// listed show as failed.
RunStatus run_status(const sdk::AgentRunStatus& status) {
    switch (status.value()) {
    case sdk::AgentRunStatus::Pending:
    case sdk::AgentRunStatus::Running: return {"task.working", "green", true};
    case sdk::AgentRunStatus::Succeeded: return {"task.succeeded", "green", false};
    case sdk::AgentRunStatus::Cancelled: return {"task.cancelled", "muted", false};
    default: return {"task.failed", "danger", false};
    }
}

// The counterpart of run_status for automations, whose status comes as plain text. A word not
// known here shows as failed, in the danger colour.
RunStatus automation_status(const std::string& status) {
    if (status == "running" || status == "pending" || status == "queued") return {"task.working", "green", true};
    if (status == "succeeded") return {"task.succeeded", "green", false};
    if (status == "cancelled") return {"task.cancelled", "muted", false};
    return {"task.failed", "danger", false};
}

// Reduces an event's loosely typed payload to what the row shows. Members that are missing or of
// another type fall back to defaults or stay unset, so an incomplete payload still gives a row.
GitHubView github_view(const sdk::ActivityEvent& event) {
    GitHubView view;
    const auto& verb = event.verb;
    std::optional<std::int64_t> number;
    if (const auto* value = payload_member(event, "number")) {
        // Takes whole numbers that fit a signed 64-bit value. An unsigned one above that maximum
        // would change its value in the conversion, so it is passed over and the branch name is
        // used.
        if (value->is_number_integer() && !(value->is_number_unsigned() &&
                                            value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())))
            number = value->get<std::int64_t>();
    }
    const bool ci = verb == "github_ci_finished";
    // Only the exact conclusion "success" passes; a missing one compares unequal and so counts as
    // failed.
    const bool ci_failed = ci && payload_string(event, "conclusion") != std::optional<std::string>("success");
    view.reference = number ? "#" + std::to_string(*number) : payload_string(event, "branch").value_or("");
    static const std::set<std::string> known = {"github_pr_commented", "github_pr_reopened", "github_pr_reviewed",
                                                "github_pr_opened", "github_pr_merged", "github_pr_closed"};
    // A verb outside the known set gets the CI sentence. The chip and the icon test the verb
    // itself, so for such a verb there is no chip and the plain pull request icon.
    view.sentence = i18n::translate(known.contains(verb) ? "task." + verb : std::string("task.github_ci_finished"));
    const auto workflow = payload_string(event, "workflow").value_or("CI");
    if (verb == "github_pr_reviewed") {
        // A missing state equals neither text and ends up as "commented".
        const auto state = payload_string(event, "review_state");
        view.chip = i18n::translate(state == "approved"            ? "task.github_approved"
                                    : state == "changes_requested" ? "task.github_changes_requested"
                                                                   : "task.github_commented");
    } else if (ci) {
        view.chip = i18n::translate_with(ci_failed ? "task.github_ci_failed" : "task.github_ci_passed", {{"workflow", workflow}});
        view.chip_danger = ci_failed;
    }
    if (verb == "github_pr_reviewed" || verb == "github_pr_commented") {
        view.icon = "message-square";
    } else if (ci) {
        view.icon = ci_failed ? "circle-x" : "circle-check";
        view.icon_color = ci_failed ? "danger" : "green";
    } else if (verb == "github_pr_merged") {
        view.icon = "git-merge";
        view.icon_color = "primary";
    } else if (verb == "github_pr_closed") {
        view.icon = "git-pull-request-closed";
    } else {
        view.icon = "git-pull-request";
    }
    view.login = payload_string(event, "github_login").value_or("GitHub");
    view.title = payload_string(event, "title");
    // An empty body is left unset, so that github_entry leaves the member out.
    if (auto body = payload_string(event, "body"); body && !body->empty()) view.body = std::move(body);
    view.url = payload_string(event, "url");
    return view;
}

// Walks the document depth first and appends proposals in reading order. A node's content is
// visited whatever its type, so proposals nested in lists or quotes are found; the recursion goes
// as deep as the document does. Nodes without a text proposalId add nothing.
void collect_proposals(const sdk::Json& node, std::vector<ProposalRef>& found) {
    if (!node.is_object()) return;
    const auto type = node.find("type");
    if (type != node.end() && type->is_string()) {
        const auto& name = type->get_ref<const std::string&>();
        const bool request = name == "agentRequest";
        if (request || name == "automationProposal") {
            const auto attrs = node.find("attrs");
            if (attrs != node.end() && attrs->is_object()) {
                const auto id = attrs->find("proposalId");
                if (id != attrs->end() && id->is_string())
                    found.push_back(ProposalRef{request ? ProposalRef::Kind::Request : ProposalRef::Kind::Proposal,
                                                id->get<std::string>()});
            }
        }
    }
    const auto content = node.find("content");
    if (content != node.end() && content->is_array())
        for (const auto& child : *content) collect_proposals(child, found);
}

// A comment with only a plain body has no nodes to search, so it has no proposals.
std::vector<ProposalRef> comment_proposals(const sdk::TaskComment& comment) {
    std::vector<ProposalRef> found;
    if (comment.body_doc) collect_proposals(content_of(comment), found);
    return found;
}

// ---- ActivityView

ActivityView::ActivityView(task::TaskDetail* detail, sdk::Project project, std::vector<sdk::Column> columns,
                           QObject* parent)
    : QObject(parent), detail_(detail), project_(std::move(project)), columns_(std::move(columns)), model_(this),
      chips_(chip_roles, this) {
    // Both clocks are replaceable through set_clocks. The monotonic one times arrivals, so a
    // change of the system time does not disturb them; the wall clock gives today's date and the
    // elapsed time of runs.
    monotonic_ = [] { return std::chrono::steady_clock::now(); };
    wall_ = [] {
        const auto ms = QDateTime::currentMSecsSinceEpoch();
        return sdk::Instant::from_unix(ms / 1000, (ms % 1000) * 1'000'000);
    };
    now_ = wall_();
    // Low vision can be switched while the view is shown: arrivals then end at once (or take
    // their full time again).
    low_vision_ = low_vision();
    // Theme::changed covers more than the scale and low vision, so the last values are kept to
    // tell whether something used here differs.
    scale_ = kit::Theme::instance().scale();
    connect(&kit::Theme::instance(), &kit::Theme::changed, this, [this] {
        // The avatars are made at the interface scale.
        if (const double scale = kit::Theme::instance().scale(); scale != scale_) {
            scale_ = scale;
            rebuild_soon();
        }
        if (low_vision() == low_vision_) return;
        low_vision_ = low_vision();
        if (!fresh_.empty()) {
            rebuild_soon();
            frame();
        }
    });
    // Single shot and armed again by schedule_tick, so the ticking ends by itself once no run is
    // active.
    tick_.setSingleShot(true);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        now_ = wall_();
        Q_EMIT now_changed();
        schedule_tick();
    });
    // Started by refresh_fresh with the time that the newest arrival has left.
    arrival_timer_.setSingleShot(true);
    connect(&arrival_timer_, &QTimer::timeout, this, &ActivityView::rebuild);
    read_timer_.setSingleShot(true);
    read_timer_.setInterval(int(read_flush_delay.count()));
    connect(&read_timer_, &QTimer::timeout, this, [this] {
        if (read_flush_) read_flush_();
        else if (detail_) reading::flush_reads(this, reading_, *detail_);
    });
    // With interval 0 it fires when control is back in the event loop. Several changes in one go,
    // such as comments and history of the same load, then cost one rebuild.
    rebuild_timer_.setSingleShot(true);
    rebuild_timer_.setInterval(0);
    connect(&rebuild_timer_, &QTimer::timeout, this, &ActivityView::rebuild);
    // A view without a detail is allowed: rebuild returns at once and the models stay empty.
    if (detail_) {
        connect(detail_, &task::TaskDetail::comments_changed, this, &ActivityView::rebuild_soon);
        connect(detail_, &task::TaskDetail::history_changed, this, &ActivityView::rebuild_soon);
        connect(detail_, &task::TaskDetail::runs_changed, this, &ActivityView::rebuild_soon);
        connect(detail_, &task::TaskDetail::members_changed, this, &ActivityView::rebuild_soon);
        connect(detail_, &task::TaskDetail::changed, this, [this] {
            // Until the task is loaded in full the state follows its load (failed, retried).
            if (!load_.ready()) rebuild_soon();
        });
    }
    // A sign-in after the panel was made (or another user) changes whose comments are own.
    if (auto* session = session::Session::global()) {
        connect(session, &session::Session::changed, this, [this] {
            if (current_user() != me_) rebuild_soon();
        });
    }
    // The texts made here (labels, dates, counts) follow the interface language.
    i18n::on_language_changed(this, [this] { rebuild(); });
    // Fills the models at once when the task is already loaded. The comments present then become
    // the known ones, so they are not shown as arrivals.
    rebuild();
}

ActivityView::~ActivityView() = default;

double ActivityView::now_ms() const { return double(now_.unix_milliseconds()); }

// The global session takes precedence; the id from set_user_id counts only while there is no
// session.
std::optional<std::string> ActivityView::current_user() const {
    if (const auto* session = session::Session::global()) return session->user_id();
    return user_id_;
}

void ActivityView::set_user_id(std::optional<std::string> user_id) {
    user_id_ = std::move(user_id);
    rebuild();
}

// What the rows take from the project and its columns, gathered for comparison in set_project.
// When a row starts to read another field or ability of the project, add it here, or a change to
// it will not remake the rows.
ActivityView::ProjectInputs ActivityView::project_inputs() const {
    Names attribute_labels;
    if (project_.task_types)
        for (const auto& type : *project_.task_types) attribute_labels[type.id] = type.name;
    return {project_.slug, column_names(columns_), std::move(attribute_labels), can("comments_create"),
            can("comments_delete_any"), can("history_revert")};
}

void ActivityView::set_project(sdk::Project project, std::vector<sdk::Column> columns) {
    // The panel hands every project it gets over: the rows are made again only when something
    // they read differs.
    const auto before = project_inputs();
    project_ = std::move(project);
    columns_ = std::move(columns);
    if (project_inputs() != before) rebuild();
}

void ActivityView::set_members(std::vector<sdk::UserBrief> members) {
    members_ = std::move(members);
    rebuild();
}

// Reads the new wall clock at once but leaves the rows alone; day labels follow at the next
// rebuild.
void ActivityView::set_clocks(MonotonicClock monotonic, WallClock wall) {
    monotonic_ = std::move(monotonic);
    wall_ = std::move(wall);
    now_ = wall_();
}

bool ActivityView::low_vision() { return kit::Theme::instance().low_vision(); }

// The value -1 means that the comment is not arriving, apart from 0, which is an arrival at its
// first moment.
double ActivityView::arrival(const QString& comment_id) const {
    const auto found = fresh_.find(comment_id.toStdString());
    if (found == fresh_.end()) return -1.0;
    return arrival_progress(found->second, monotonic_(), low_vision());
}

// Raises a counter so that whatever depends on it asks arrival() again for this frame. Once there
// are no arrivals it does nothing, and no more updates are caused.
void ActivityView::frame() {
    if (fresh_.empty()) return;
    ++arrival_frame_;
    Q_EMIT arrival_frame_changed();
}

// Acknowledges the scroll to the focus entry. Without clearing the flag, the request would still
// stand at later changes.
void ActivityView::focus_scrolled() {
    if (!scroll_focus_) return;
    scroll_focus_ = false;
    Q_EMIT changed();
}

bool ActivityView::can(std::string_view ability) const { return abilities::has(project_.abilities, ability); }

rich_text::RichEditor* ActivityView::comment_editor(const std::string& comment_id) const {
    const auto found = editors_.find(comment_id);
    return found == editors_.end() ? nullptr : found->second.editor;
}

void ActivityView::refresh_editors() {
    // Bodies are made for the comments shown; those hidden in gaps get theirs once revealed.
    std::set<std::string> shown_ids;
    for (const auto& item : shown_) {
        const auto* thread = item.as<TimelineItem::Thread>();
        if (!thread) continue;
        shown_ids.insert(thread->root.id);
        for (const auto& entry : thread->entries)
            if (const auto* reply = entry.reply()) shown_ids.insert(reply->id);
    }
    const auto& comments = detail_->comments();
    // Pruned against the task's full comment list and not against shown_ids. Editors are released
    // with deleteLater because the rows on screen still refer to them until the model is replaced.
    prune_editors(editors_, comments, [](const CommentBody& body) { body.editor->deleteLater(); });
    for (const auto& comment : comments) {
        if (!shown_ids.contains(comment.id)) continue;
        auto content = content_of(comment);
        auto& body = editors_[comment.id];
        // Unchanged content keeps its editor, so the rows go on with the same object. A rebuild
        // for other reasons then does not load the bodies again.
        if (body.editor && sdk::json_equal(body.content, content)) continue;
        if (body.editor) body.editor->deleteLater();
        body.editor = new rich_text::RichEditor(rich_text::TextSize::Compact, false, this);
        body.editor->set_hide_embedded(true);
        std::optional<sdk::Json> doc;
        // Only a real document is passed as one; for a plain comment doc stays empty and the body
        // text is used.
        if (comment.body_doc) doc = content;
        body.editor->set_content(doc, comment.body);
        body.content = std::move(content);
    }
}

// Finds comments that were not there at the last rebuild and notes when they were first seen. It
// has to run before the rows are made, since comment_entry reads fresh_.
void ActivityView::refresh_fresh() {
    const auto now = monotonic_();
    // Taken before the new ids go in: a first arrival must tell the view that frames are wanted.
    const bool before = !fresh_.empty();
    std::set<std::string> current;
    for (const auto& comment : detail_->comments()) current.insert(comment.id);
    // Before the first load there is nothing to compare with, so no comment of that load counts as
    // new. Later, emplace keeps the first time seen for an id that is already fresh.
    if (known_comment_ids_) {
        for (const auto& id : current)
            if (!known_comment_ids_->contains(id)) fresh_.emplace(id, now);
    }
    known_comment_ids_ = std::move(current);
    const bool reduced = low_vision();
    prune_fresh(fresh_, now, reduced);
    if (!fresh_.empty()) {
        // Rebuild once the newest arrival is over, so that its highlight goes.
        auto newest = fresh_.begin()->second;
        for (const auto& [id, seen] : fresh_) newest = std::max(newest, seen);
        const auto limit = reduced ? fresh_for_low_vision : fresh_for;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(newest + limit - now).count();
        // At least 1 ms, also when the division into whole milliseconds leaves 0, so that the
        // timer still fires after this rebuild is over.
        arrival_timer_.start(int(std::max<std::int64_t>(1, left)));
    }
    // Signals only the change between some arrivals and none, not each further comment.
    if (before != !fresh_.empty()) Q_EMIT arriving_changed();
}

// Leaves a running timer alone: starting it again would put the tick off, and rebuilds less than a
// second apart could hold up the running time of a run for good.
void ActivityView::schedule_tick() {
    if (!detail_) return;
    const auto& runs = detail_->agent_runs();
    const bool active = std::any_of(runs.begin(), runs.end(), is_active);
    if (active && !tick_.isActive()) tick_.start();
}

// The one place where rows are made. The order matters: arrivals, reading marks and editors are
// brought up to date before make_rows, which reads them, and changed is emitted last, when the
// models and the fields agree.
void ActivityView::rebuild() {
    // This run covers whatever a waiting timer was meant to bring, so a second rebuild right after
    // it is avoided.
    rebuild_timer_.stop();
    if (!detail_) return;
    profile::ScopedSpan span("activity");
    // Stays in scope for the whole rebuild, in which clock_time asks DesktopZone::current() for
    // the offset of one entry after another.
    const timeline::DesktopZone zone;
    // Kept as the user the rows were made for: it decides which comments are own, and the session
    // handler compares with it.
    me_ = current_user();
    now_ = wall_();
    schedule_tick();
    if (!detail_->is_loaded()) {
        // A retried load of the task shows Loading again until its answer.
        const auto task_load = detail_->load_state();
        // A failed load passes its failure on; any other state before the task is loaded shows as
        // started.
        load_ = task_load.failed() ? kit::LoadState::failed_with(task_load.failure) : kit::LoadState::started();
        model_.replace({});
        chips_.replace({});
        Q_EMIT changed();
        return;
    }
    load_ = kit::LoadState::done();
    refresh_fresh();

    auto assembly = assemble(detail_->comments(), detail_->agent_runs(), detail_->automation_runs(), detail_->history());
    // Counted before the filter, so the chips keep the numbers of the whole timeline whichever one
    // is chosen.
    const auto counts = count_kinds(assembly.items);
    auto items = folded(filtered(std::move(assembly.items), filter_), expanded_folds_);
    // Noted before read_marks, which may open the first window; afterwards the two cases could not
    // be told apart.
    const bool had_window = reading_->opened.has_value();
    items = reading::read_marks<timeline_window::ReadingTraits>(*reading_, std::move(items), detail_->comments(),
                                                                 detail_->read(), me_,
                                                                 timeline_window::reading_ranges());
    shown_ = with_day_dividers(std::move(items));
    focus_key_ = reading_->opened ? reading_->opened->key : std::nullopt;
    // The first window opens the timeline on its focus entry, once.
    if (!had_window && focus_key_) scroll_focus_ = true;
    // Has to come after shown_ is set, since it decides which comments get a body, and before
    // make_rows, which puts the editors into the entries.
    refresh_editors();

    model_.replace(make_rows(shown_, assembly));

    total_ = int(counts.at(ActivityFilter::All));
    std::vector<FilterChip> chips;
    const auto offered = offered_kinds(counts);
    // With two kinds or fewer the chip list stays empty, and the replace below clears chips left
    // from before.
    if (offered.size() > 2) {
        // Indexed by the number of the ActivityFilter value, so the order here must follow the
        // enum. The names are also the ends of the translation keys.
        static const char* names[] = {"all", "comments", "agents", "automations", "changes"};
        for (const auto kind : offered) {
            auto name = std::string(names[int(kind)]);
            auto label = i18n::translate("task.filters." + name);
            if (kind != ActivityFilter::All) label += " " + std::to_string(counts.at(kind));
            chips.push_back({kind, std::move(name), std::move(label)});
        }
    }
    chips_.replace(std::move(chips));
    Q_EMIT changed();
}

// Builds the entry of a root or a reply. It reads me_, fresh_, editors_ and the reading state as
// rebuild has just set them; run is the run that this comment is the result of, or null.
QVariantMap ActivityView::comment_entry(const sdk::TaskComment& comment, const sdk::AgentRun* run, bool reply) const {
    QVariantMap entry;
    entry[QStringLiteral("type")] = QStringLiteral("comment");
    entry[QStringLiteral("id")] = q(comment.id);
    // The author's label, else the guest's name, else empty.
    std::string name;
    if (comment.author) name = comment.author->display_label();
    else if (comment.guest_name) name = *comment.guest_name;
    entry[QStringLiteral("name")] = q(name);
    entry[QStringLiteral("has_author")] = comment.author.has_value();
    // 28 in the lead column, 22 in a reply's header, at the interface scale.
    const double avatar_size = (reply ? 22 : 28) * kit::Theme::instance().scale();
    entry[QStringLiteral("avatar")] = QVariant::fromValue(comment.author ? avatar::user_avatar(*comment.author, avatar_size) : avatar::PersonAvatar{});
    auto time = clock_time(comment.created_at);
    if (!time.empty() && comment.edited_at) time += " · " + i18n::translate("task.comment_edited");
    entry[QStringLiteral("time")] = q(time);
    // Without a known user no comment is own, so editing is off and deleting depends on the
    // ability alone.
    const bool own = me_ && comment.author && comment.author->id == *me_;
    entry[QStringLiteral("can_reply")] = can("comments_create");
    entry[QStringLiteral("can_edit")] = own;
    entry[QStringLiteral("can_delete")] = own || can("comments_delete_any");
    entry[QStringLiteral("unseen")] = reading_->highlighted.contains(comment.id);
    entry[QStringLiteral("fresh")] = fresh_.contains(comment.id);
    entry[QStringLiteral("reply")] = reply;
    if (const auto found = editors_.find(comment.id); found != editors_.end())
        entry[QStringLiteral("body")] = QVariant::fromValue(static_cast<QObject*>(found->second.editor));
    // Pictures and videos as tiles, then the other files as rows; `index` is each one's place in
    // the viewer's list (see open_comment_file).
    QVariantList tiles;
    QVariantList files;
    if (comment.attachments) {
        const auto split = split_comment_files(*comment.attachments);
        // Counts on from the tiles into the files: with two tiles the first file gets 2.
        // open_comment_file looks up its list by this number, so both must keep tiles first.
        int index = 0;
        for (const auto& tiled : split.tiled) {
            const auto& attachment = *tiled.attachment;
            QVariantMap tile;
            tile[QStringLiteral("id")] = q(attachment.id);
            tile[QStringLiteral("name")] = q(attachment.filename);
            tile[QStringLiteral("kind")] = int(tiled.media_kind);
            QString preview;
            if (tiled.media_kind == std::uint8_t(attachments::MediaKind::Picture)) {
                auto* cache = attachment_cache::AttachmentCache::global();
                // Connected once, when a picture is first met with a cache at hand. A change in
                // the cache then leads to a rebuild, which can fill in previews that were empty.
                if (cache && !cache_watch_)
                    cache_watch_ = connect(cache, &attachment_cache::AttachmentCache::changed, this,
                                           &ActivityView::rebuild_soon);
                if (auto path = cache ? cache->path(attachment, attachment_cache::AttachmentVariant::Preview) : std::nullopt)
                    preview = QUrl::fromLocalFile(q(*path)).toString();
            }
            tile[QStringLiteral("preview")] = preview;
            tile[QStringLiteral("index")] = index++;
            tiles.append(tile);
        }
        for (const auto& other : split.other) {
            QVariantMap file;
            file[QStringLiteral("id")] = q(other.attachment->id);
            file[QStringLiteral("name")] = q(other.attachment->filename);
            file[QStringLiteral("index")] = index++;
            files.append(file);
        }
    }
    entry[QStringLiteral("tiles")] = tiles;
    entry[QStringLiteral("files")] = files;
    QVariantList proposals;
    for (const auto& proposal : comment_proposals(comment)) {
        const bool request = proposal.kind == ProposalRef::Kind::Request;
        QVariantMap card;
        card[QStringLiteral("id")] = q(proposal.proposal_id);
        card[QStringLiteral("icon")] = request ? QStringLiteral("shield-check") : QStringLiteral("workflow");
        card[QStringLiteral("title")] = tr_key(request ? "task.request_title" : "task.proposal_title");
        card[QStringLiteral("hint")] = tr_key(request ? "task.request_hint" : "task.proposal_hint");
        card[QStringLiteral("url")] = q(session::api_base_url() + "/p/" + project_.slug + "/tasks/" + comment.task_id);
        proposals.append(card);
    }
    entry[QStringLiteral("proposals")] = proposals;
    if (run) entry[QStringLiteral("run")] = run_entry(*run);
    return entry;
}

QVariantMap ActivityView::run_entry(const sdk::AgentRun& run) const {
    QVariantMap entry;
    entry[QStringLiteral("type")] = QStringLiteral("run");
    entry[QStringLiteral("id")] = q(run.id);
    // The members given to the view are searched after those of the task and replace an earlier
    // match, so they win. Without any match the entry has a general name and an empty avatar.
    const sdk::UserBrief* agent = nullptr;
    const auto& people = detail_->member_users();
    for (const auto& user : people)
        if (user.id == run.agent_id) agent = &user;
    for (const auto& user : members_)
        if (user.id == run.agent_id) agent = &user;
    entry[QStringLiteral("name")] = agent ? q(agent->display_label()) : tr_key("task.agent");
    entry[QStringLiteral("has_agent")] = agent != nullptr;
    const double scale = kit::Theme::instance().scale();
    entry[QStringLiteral("avatar")] = QVariant::fromValue(agent ? avatar::user_avatar(*agent, 28 * scale) : avatar::PersonAvatar{});
    entry[QStringLiteral("small_avatar")] = QVariant::fromValue(agent ? avatar::user_avatar(*agent, 22 * scale) : avatar::PersonAvatar{});
    const auto status = run_status(run.status);
    entry[QStringLiteral("status")] = tr_key(status.key);
    entry[QStringLiteral("color")] = q(status.color);
    entry[QStringLiteral("working")] = status.working;
    // Passed as milliseconds and not as text: run_label makes the elapsed time from them, so it
    // can advance with the tick without new rows.
    entry[QStringLiteral("started")] = time_ms(run.started_at);
    entry[QStringLiteral("finished")] = time_ms(run.finished_at);
    // The step is left out once the run is over, even if the run still carries its last one.
    if (run.step && status.working) entry[QStringLiteral("step")] = q(*run.step);
    if (run.error && !run.error->empty()) entry[QStringLiteral("error")] = q(*run.error);
    entry[QStringLiteral("can_act")] = can("comments_create");
    return entry;
}

QVariantMap ActivityView::automation_entry(const sdk::TasksAutomationRunsResult& run) const {
    QVariantMap entry;
    entry[QStringLiteral("id")] = q(run.id);
    entry[QStringLiteral("name")] = q(run.automation_name);
    entry[QStringLiteral("avatar")] = QVariant::fromValue(avatar::PersonAvatar{});
    entry[QStringLiteral("number")] = q(i18n::translate_with("task.automation_run", {{"number", std::to_string(run.number)}}));
    const auto status = automation_status(run.status);
    entry[QStringLiteral("status")] = tr_key(status.key);
    entry[QStringLiteral("color")] = q(status.color);
    // Derived from the colour, so a status word that automation_status does not know counts as
    // failed too.
    entry[QStringLiteral("failed")] = status.color == "danger";
    // Automation runs bring their times as text, unlike agent runs, so they are parsed first.
    entry[QStringLiteral("started")] = time_ms(timeline::parse_time(run.started_at));
    entry[QStringLiteral("finished")] = time_ms(timeline::parse_time(run.finished_at));
    if (run.error && !run.error->empty()) entry[QStringLiteral("error")] = q(*run.error);
    entry[QStringLiteral("output_url")] = q(session::api_base_url() + "/p/" + project_.slug + "/automations?run=" + run.id);
    return entry;
}

// The group must hold at least one event: the time and the icon are taken from its first.
QVariantMap ActivityView::changes_entry(const TimelineItem::Changes& group) const {
    QVariantMap entry;
    entry[QStringLiteral("actor")] = group.actor ? q(group.actor->display_label()) : tr_key("task.system");
    entry[QStringLiteral("time")] = q(clock_time(group.events.front().created_at));
    // Reduces a file path to the bare icon name: a path like "icons/pen.svg" would become "pen".
    entry[QStringLiteral("icon")] = QFileInfo(q(changes::icon(group.events.front()))).completeBaseName();
    changes::Context context;
    context.column_names = column_names(columns_);
    context.member_names = member_names(detail_->member_users());
    if (project_.task_types)
        for (const auto& type : *project_.task_types) context.attribute_labels[type.id] = type.name;
    const bool may_undo = can("history_revert");
    QVariantList rows;
    for (const auto& row : changes::change_rows(group.events, context)) {
        QVariantMap item;
        item[QStringLiteral("id")] = q(row.event.id);
        item[QStringLiteral("label")] = q(row.label);
        QVariantList chips;
        for (const auto& chip : row.value.chips()) {
            QVariantMap c;
            c[QStringLiteral("text")] = q(chip.text);
            c[QStringLiteral("accent")] = chip.accent;
            c[QStringLiteral("struck")] = chip.struck;
            chips.append(c);
        }
        item[QStringLiteral("chips")] = chips;
        item[QStringLiteral("arrow")] = row.value.kind == changes::ChangeValue::Kind::Pair;
        item[QStringLiteral("reverts")] = row.event.reverts_event_id.has_value();
        item[QStringLiteral("reverted")] = row.event.reverted_by.has_value();
        // Undo needs all three: the event is not reverted yet, the user has the ability, and the
        // event itself can be reverted.
        item[QStringLiteral("can_undo")] = !row.event.reverted_by && may_undo && row.event.is_revertible;
        rows.append(item);
    }
    entry[QStringLiteral("rows")] = rows;
    return entry;
}

QVariantMap ActivityView::github_entry(const sdk::ActivityEvent& event) const {
    const auto view = github_view(event);
    QVariantMap entry;
    entry[QStringLiteral("id")] = q(event.id);
    entry[QStringLiteral("login")] = q(view.login);
    entry[QStringLiteral("time")] = q(clock_time(event.created_at));
    entry[QStringLiteral("sentence")] = q(view.sentence);
    entry[QStringLiteral("reference")] = q(view.reference);
    entry[QStringLiteral("icon")] = q(view.icon);
    entry[QStringLiteral("icon_color")] = q(view.icon_color);
    if (view.title) entry[QStringLiteral("title")] = q(*view.title);
    if (view.chip) entry[QStringLiteral("chip")] = q(*view.chip);
    entry[QStringLiteral("chip_danger")] = view.chip_danger;
    if (view.body) entry[QStringLiteral("body")] = q(*view.body);
    if (view.url) entry[QStringLiteral("url")] = q(*view.url);
    return entry;
}

// The position is an index into shown_, because the end to reveal depends on the gap's neighbours
// and on the focus entry.
QVariantMap ActivityView::gap_entry(const TimelineItem::Gap& gap, std::size_t position) const {
    QVariantMap entry;
    entry[QStringLiteral("label")] = q(i18n::translate_plural("task.show_more", std::int64_t(gap.instants.size())));
    entry[QStringLiteral("on_view")] = timeline_window::reveal_end(shown_, position, focus_key_) == timeline_window::RevealEnd::First;
    return entry;
}

// Makes one row per place that activity::rows lists. The items have to be shown_ itself, since
// gap_entry looks up its position there.
std::vector<ActivityRow> ActivityView::make_rows(const std::vector<TimelineItem>& items, const Assembly& assembly) const {
    std::vector<ActivityRow> rows;
    rows.reserve(items.size() + 1);
    const auto run_of = [&](const std::string& comment_id) -> const sdk::AgentRun* {
        const auto found = assembly.result_runs.find(comment_id);
        return found == assembly.result_runs.end() ? nullptr : &found->second;
    };
    // Taken once, so that all labels of this rebuild agree on which day is today, also around
    // midnight.
    const auto today = timeline::local_date(now_);
    const auto locale = i18n::current_locale();
    for (const auto& place : activity::rows(items, focus_key_)) {
        const std::size_t i = place.index;
        const auto& item = items[i];
        ActivityRow row;
        row.key = item.key();
        // The divider borrows its item's index, and the prefix keeps its key apart from that
        // item's own row.
        if (place.kind == Row::Kind::NewDivider) {
            QVariantMap mark;
            mark[QStringLiteral("label")] = tr_key("task.new_mark").toUpper();
            rows.push_back(ActivityRow{"new:" + row.key, RowKind::NewDivider, mark});
            continue;
        }
        switch (item.kind()) {
        case TimelineItem::Kind::Day: {
            row.kind = RowKind::Day;
            row.entry[QStringLiteral("label")] = q(day_label(item.as<TimelineItem::Day>()->date, today, locale));
            break;
        }
        case TimelineItem::Kind::Thread: {
            row.kind = RowKind::Thread;
            const auto& thread = *item.as<TimelineItem::Thread>();
            row.entry[QStringLiteral("root")] = comment_entry(thread.root, run_of(thread.root.id), false);
            QVariantList replies;
            // Holds one optional date per entry; where it is set, a day line goes into the replies
            // ahead of that entry. The "type" member tells day lines, comments and runs apart in
            // the mixed list.
            const auto marks = thread_day_marks(thread.root, thread.entries);
            for (std::size_t k = 0; k < thread.entries.size(); ++k) {
                if (marks[k]) {
                    QVariantMap day;
                    day[QStringLiteral("type")] = QStringLiteral("day");
                    day[QStringLiteral("label")] = q(day_label(*marks[k], today, locale));
                    replies.append(day);
                }
                const auto& entry = thread.entries[k];
                if (const auto* reply = entry.reply()) replies.append(comment_entry(*reply, run_of(reply->id), true));
                else if (const auto* run = entry.run()) replies.append(run_entry(*run));
            }
            row.entry[QStringLiteral("replies")] = replies;
            break;
        }
        case TimelineItem::Kind::Agent:
            row.kind = RowKind::Agent;
            row.entry = run_entry(item.as<TimelineItem::Agent>()->run);
            break;
        case TimelineItem::Kind::Automation:
            row.kind = RowKind::Automation;
            row.entry = automation_entry(item.as<TimelineItem::Automation>()->run);
            break;
        case TimelineItem::Kind::Changes:
            row.kind = RowKind::Changes;
            row.entry = changes_entry(*item.as<TimelineItem::Changes>());
            break;
        case TimelineItem::Kind::GitHub:
            row.kind = RowKind::GitHub;
            row.entry = github_entry(item.as<TimelineItem::GitHub>()->event);
            break;
        case TimelineItem::Kind::Fold:
            row.kind = RowKind::Fold;
            row.entry[QStringLiteral("label")] = q(i18n::translate_plural("task.more_changes", item.as<TimelineItem::Fold>()->hidden));
            break;
        case TimelineItem::Kind::Gap:
            row.kind = RowKind::Gap;
            row.entry = gap_entry(*item.as<TimelineItem::Gap>(), i);
            break;
        }
        // Repeated inside the entry because open_fold and reveal_gap are called with this key.
        row.entry[QStringLiteral("key")] = q(row.key);
        rows.push_back(std::move(row));
    }
    return rows;
}

void ActivityView::set_filter(int kind) {
    // Numbers outside the enum are ignored, with Changes as its last value, and choosing the
    // current filter again costs no rebuild.
    if (kind < 0 || kind > int(ActivityFilter::Changes) || ActivityFilter(kind) == filter_) return;
    filter_ = ActivityFilter(kind);
    rebuild();
}

void ActivityView::open_fold(const QString& key) {
    // insert tells whether the key is new; a fold that is already open needs no rebuild.
    if (!expanded_folds_.insert(key.toStdString()).second) return;
    rebuild();
}

// Adds the gap's next stretch to the opened windows, and the rebuild then shows what lies in them.
// A key that no longer matches a gap, or a call before a window is opened, does nothing.
void ActivityView::reveal_gap(const QString& key) {
    if (!reading_->opened) return;
    const auto wanted = key.toStdString();
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].kind() != TimelineItem::Kind::Gap || shown_[i].key() != wanted) continue;
        timeline_window::TimelineWindow window;
        timeline_window::reveal(window, shown_[i], timeline_window::reveal_end(shown_, i, focus_key_));
        for (const auto& bounds : window.bounds) reading_->opened->windows.push_back(reading::TimeWindow{bounds.from, bounds.to});
        rebuild();
        // The loop must end here, because rebuild has just replaced shown_.
        return;
    }
}

void ActivityView::reveal_gap_soon(const QString& key) {
    // Runs after the current event, so the rows are not replaced while one of them is still
    // handling the call. The key is captured by value, and with this as context the call is
    // dropped if the view goes first.
    QTimer::singleShot(0, this, [this, key] { reveal_gap(key); });
}

// Applies the same test as on_view in gap_entry, but to the rows as they stand now; an unknown key
// gives false.
bool ActivityView::reveals_on_view(const QString& key) const {
    const auto wanted = key.toStdString();
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i].kind() == TimelineItem::Kind::Gap && shown_[i].key() == wanted)
            return timeline_window::reveal_end(shown_, i, focus_key_) == timeline_window::RevealEnd::First;
    return false;
}

void ActivityView::mark_comment_read(const QString& comment_id) {
    // An id that the queue does not accept must not restart the timer, or repeated calls would
    // keep putting off the flush.
    if (!reading::queue_read(*reading_, comment_id.toStdString())) return;
    read_timer_.start();
}

QString ActivityView::run_label(const QString& status_text, const QVariant& started, const QVariant& finished,
                                double now) const {
    const auto instant = [](const QVariant& ms) -> std::optional<sdk::Instant> {
        if (!ms.isValid() || ms.isNull()) return std::nullopt;
        const auto value = std::int64_t(ms.toDouble());
        // Rounds down for negative values too, so the nanoseconds never become negative: -1 ms
        // gives second -1 and 999'000'000 ns.
        const auto seconds = value >= 0 ? value / 1000 : -((-value + 999) / 1000);
        return sdk::Instant::from_unix(seconds, (value - seconds * 1000) * 1'000'000);
    };
    // A QVariant made from a double is valid and not null, so this optional always holds a value
    // when it is dereferenced below.
    const auto now_instant = instant(QVariant(now));
    const auto elapsed = elapsed_label(instant(started), instant(finished), *now_instant);
    if (elapsed.empty()) return status_text;
    return status_text + QStringLiteral(" · ") + q(elapsed);
}

bool ActivityView::open_url(const QString& url) const {
    const QUrl address(url);
    // Web addresses alone go to the desktop; other schemes, such as file, return false without
    // being opened.
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(address);
}

void ActivityView::open_comment_file(QQuickItem* from, const QString& comment_id, int index) {
    // The viewer needs the QML engine of the item that asked; without an item or an engine nothing
    // opens.
    QQmlEngine* engine = from ? qmlEngine(from) : nullptr;
    if (!detail_ || !engine) return;
    const auto& comments = detail_->comments();
    const auto found = std::find_if(comments.begin(), comments.end(),
                                    [&](const auto& comment) { return q(comment.id) == comment_id; });
    if (found == comments.end() || !found->attachments) return;
    // Looked up and split afresh from the current comments, so an index from an older row is
    // checked against the list as it is now.
    const auto split = split_comment_files(*found->attachments);
    auto list = attachment_list(split.tiled, split.other);
    if (index < 0 || std::size_t(index) >= list.size()) return;
    // Copied before the list is moved into the call, where the element could no longer be read.
    const std::string id = list[std::size_t(index)].id;
    // A comment's files are deleted with the comment, never from the viewer.
    task::viewer::AttachmentViewer::open(std::move(list), {}, id, engine);
}

// Only passes the request on. The rows change when the detail reports its runs as changed, which
// leads to a rebuild.
void ActivityView::run_control(const QString& run_id, bool stop) {
    if (detail_) detail_->stop_or_restart_run(run_id.toStdString(), stop);
}

}  // namespace activity
