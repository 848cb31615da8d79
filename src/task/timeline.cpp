#include "task/timeline.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QDateTime>
#include <QTimeZone>

#include "report.h"
#include "sdk/civil.h"

namespace timeline {

namespace {

using sdk::civil::days_from_civil;

LocalDate civil_from_days(std::int64_t days) {
    const auto date = sdk::civil::civil_from_days(days);
    return LocalDate{date.year, static_cast<int>(date.month), static_cast<int>(date.day)};
}

// Rounds towards minus infinity, where plain division rounds towards zero. One second before the
// epoch, -1 / 86400 gives 0 with a remainder, so 1 is taken off and the result is day -1, not day
// 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

constexpr std::int64_t year_1_seconds = days_from_civil(1, 1, 1) * 86400;
constexpr std::int64_t year_10000_seconds = days_from_civil(10000, 1, 1) * 86400;

}  // namespace

// Stands for a missing time, so undated things sort ahead of dated ones.
sdk::Instant min_instant() {
    static constexpr std::int64_t seconds = days_from_civil(-262143, 1, 1) * 86400;
    return sdk::Instant::from_unix(seconds);
}

namespace {
thread_local const DesktopZone* active_zone = nullptr;
}

// outer_ takes the previous zone before the body installs this one, so scopes nest. They must end
// in reverse order on the thread that made them, or active_zone is left pointing at a destroyed
// object.
DesktopZone::DesktopZone() : zone_(QTimeZone::systemTimeZone()), outer_(active_zone) { active_zone = this; }
DesktopZone::~DesktopZone() { active_zone = outer_; }

// Without a live DesktopZone on this thread, each call asks the system again.
QTimeZone DesktopZone::current() { return active_zone ? active_zone->zone_ : QTimeZone::systemTimeZone(); }

// The offset is the one in force at that instant, so daylight saving follows the date shown. At
// +3600, 84600 s (23:30 UTC on 1 January 1970) becomes 88200 s, which is day 1, 2 January. Outside
// years 1 to 9999 no offset is applied and the date is the UTC one.
LocalDate local_date(const sdk::Instant& instant) {
    std::int64_t seconds = instant.unix_seconds();
    if (seconds >= year_1_seconds && seconds < year_10000_seconds) {
        const auto utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        seconds += DesktopZone::current().offsetFromUtc(utc);
    }
    return civil_from_days(floor_div(seconds, 86400));
}

std::string date_key(const LocalDate& date) {
    char text[48];
    // The sign is printed apart from the digits so that padding still gives four of them: year -5
    // becomes "-0005".
    std::snprintf(text, sizeof text, "%s%04lld-%02d-%02d", date.year < 0 ? "-" : "",
                  static_cast<long long>(date.year < 0 ? -date.year : date.year), date.month, date.day);
    return text;
}

sdk::Instant or_min(const std::optional<sdk::Instant>& time) { return time ? *time : min_instant(); }

// Absent and unreadable text both give nullopt, so callers fall back the same way for either.
std::optional<sdk::Instant> parse_time(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = sdk::Instant::parse(*text);
    if (!parsed) return std::nullopt;
    return *parsed;
}

sdk::Instant run_time(const sdk::AgentRun& run) {
    if (run.created_at) return *run.created_at;
    return or_min(run.started_at);
}

sdk::Instant automation_time(const sdk::TasksAutomationRunsResult& run) {
    if (auto created = parse_time(run.created_at)) return *created;
    return or_min(parse_time(run.started_at));
}

// An entry without a reply must hold a run, which is dereferenced unchecked.
sdk::Instant ThreadEntry::timestamp() const {
    if (const auto* comment = reply()) return or_min(comment->created_at);
    return run_time(*run());
}

// The prefixes keep equal ids of different kinds apart. A change group is known by its first
// event: its key survives events added at the end, but not one added in front.
std::string TimelineItem::key() const {
    struct Visitor {
        std::string operator()(const Day& d) const {
            return "day:" + date_key(d.date) + (d.before ? ":" + *d.before : std::string());
        }
        std::string operator()(const Thread& t) const { return "thread:" + t.root.id; }
        std::string operator()(const Agent& a) const { return "agent:" + a.run.id; }
        std::string operator()(const Automation& a) const { return "automation:" + a.run.id; }
        std::string operator()(const Changes& c) const { return "changes:" + c.events.front().id; }
        std::string operator()(const GitHub& g) const { return "github:" + g.event.id; }
        std::string operator()(const Fold& f) const { return f.key; }
        std::string operator()(const Gap& g) const { return g.key; }
    };
    return std::visit(Visitor{}, content);
}

sdk::Instant TimelineItem::timestamp() const {
    struct Visitor {
        // A day has no time of its own, so sorting a list that already holds days moves them to
        // the front.
        sdk::Instant operator()(const Day&) const { return min_instant(); }
        sdk::Instant operator()(const Thread& t) const { return or_min(t.root.created_at); }
        sdk::Instant operator()(const Agent& a) const { return run_time(a.run); }
        sdk::Instant operator()(const Automation& a) const { return automation_time(a.run); }
        sdk::Instant operator()(const Changes& c) const { return or_min(c.events.front().created_at); }
        sdk::Instant operator()(const GitHub& g) const { return or_min(g.event.created_at); }
        sdk::Instant operator()(const Fold& f) const { return f.instant; }
        sdk::Instant operator()(const Gap& g) const { return g.instants.front(); }
    };
    return std::visit(Visitor{}, content);
}

void sort_by_time(std::vector<TimelineItem>& items) {
    std::vector<std::pair<sdk::Instant, std::size_t>> order;
    order.reserve(items.size());
    // Each timestamp is worked out once, since an automation's is parsed from text. Equal times
    // keep their order.
    for (std::size_t i = 0; i < items.size(); ++i) order.emplace_back(items[i].timestamp(), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TimelineItem> sorted;
    sorted.reserve(items.size());
    for (const auto& [time, index] : order) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

TimelineItem changes_item(std::vector<sdk::ActivityEvent> group) {
    // Groups come from group_changes and merge_history, which never make an empty one.
    if (group.empty()) report::panic("the task's timeline: an empty group of changes");
    // Copied before the list that holds it is moved away.
    auto actor = group.front().actor;
    return TimelineItem{TimelineItem::Changes{std::move(group), std::move(actor)}};
}

namespace {

bool same_actor(const sdk::ActivityEvent& a, const sdk::ActivityEvent& b) {
    // Two events without an actor match; one with and one without do not.
    if (!a.actor || !b.actor) return !a.actor && !b.actor;
    return a.actor->id == b.actor->id;
}

// Whether `later` is at most 600 s after `earlier` (any amount before it counts too).
bool within_ten_minutes(const sdk::Instant& earlier, const sdk::Instant& later) {
    // Keeping the nanoseconds makes the limit exact: after 100.5 s, 700.5 s still passes and 700.6
    // s does not.
    return later <= sdk::Instant::from_unix(earlier.unix_seconds() + 600, earlier.nanoseconds());
}

// Groups events[first, end) into change items appended to `out`, each event moved once: a
// group's length is found first, so its list is made at its size.
void append_groups(std::vector<sdk::ActivityEvent>& events, std::size_t first, std::size_t end,
                   std::vector<TimelineItem>& out) {
    while (first < end) {
        // Each event is compared with its neighbour, not with the group's first, so one actor's
        // events at 0, 500 and 1000 s form a single group. Moving starts only once the length is
        // known, because the comparison reads events[last - 1].
        std::size_t last = first + 1;
        while (last < end && same_actor(events[last - 1], events[last]) &&
               within_ten_minutes(or_min(events[last - 1].created_at), or_min(events[last].created_at)))
            ++last;
        std::vector<sdk::ActivityEvent> group;
        group.reserve(last - first);
        for (; first < last; ++first) group.push_back(std::move(events[first]));
        out.push_back(changes_item(std::move(group)));
    }
}

}  // namespace

// Groups in the order given, without sorting.
std::vector<TimelineItem> group_changes(std::vector<sdk::ActivityEvent> events) {
    std::vector<TimelineItem> items;
    append_groups(events, 0, events.size(), items);
    return items;
}

bool is_github(const sdk::ActivityEvent& event) {
    return event.verb.size() >= 7 && event.verb.starts_with("github_");
}

std::vector<TimelineItem> merge_history(std::vector<TimelineItem> main, std::vector<sdk::ActivityEvent> events) {
    // The walk below never steps back through the events, so the entries must come in time order.
    sort_by_time(main);
    // Events are big: sorted through their instants and places, and only when out of order (a
    // history as the service sends it is in order already).
    const auto event_time = [](const sdk::ActivityEvent& event) { return or_min(event.created_at); };
    const bool ordered = std::is_sorted(events.begin(), events.end(), [&](const auto& a, const auto& b) {
        return event_time(a) < event_time(b);
    });
    if (!ordered) {
        std::vector<std::pair<sdk::Instant, std::size_t>> order;
        order.reserve(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) order.emplace_back(event_time(events[i]), i);
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<sdk::ActivityEvent> sorted;
        sorted.reserve(events.size());
        for (const auto& [time, index] : order) sorted.push_back(std::move(events[index]));
        events = std::move(sorted);
    }
    std::vector<TimelineItem> out;
    out.reserve(main.size() + events.size());
    std::size_t next = 0;
    // Groups the events from next up to end; when the two are equal it adds nothing.
    const auto place = [&](std::size_t end) {
        append_groups(events, next, end, out);
        next = end;
    };
    for (auto& entry : main) {
        // An event at the entry's own time goes before it. With one actor's events at 10, 20 and
        // 30 s and an entry at 20 s, the result is the group 10 and 20, the entry, then the group
        // 30.
        const auto time = entry.timestamp();
        std::size_t end = next;
        while (end < events.size() && or_min(events[end].created_at) <= time) ++end;
        place(end);
        out.push_back(std::move(entry));
    }
    // Events later than the last entry, or all of them when main is empty.
    place(events.size());
    return out;
}

}  // namespace timeline
