#pragma once

// A task's activity as one timeline: comment threads, groups of history changes, agent runs,
// automation runs, GitHub events, day dividers, and the placeholders for folded and hidden
// entries. Entries are plain values owning copies of their records; each has a key that depends
// only on the ids (or the date) it holds, so it stays the same from one rebuild to the next, and
// an instant that orders the timeline.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QTimeZone>

#include "sdk/instant.h"
#include "sdk/models/activity.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"

namespace timeline {

// The instant of entries without a time: 1 January of the year -262143, 00:00:00 UTC, below
// every real time, so such entries sort first.
sdk::Instant min_instant();

// A calendar date in the desktop's time zone.
struct LocalDate {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// The desktop's time zone. Reading it costs more than converting with it: while a DesktopZone
// lives (one rebuild of the timeline) it is read once, otherwise at every call, so a change of
// the desktop's zone shows at the next rebuild.
class DesktopZone {
public:
    DesktopZone();
    ~DesktopZone();
    DesktopZone(const DesktopZone&) = delete;
    DesktopZone& operator=(const DesktopZone&) = delete;
    static QTimeZone current();

private:
    QTimeZone zone_;
    const DesktopZone* outer_;
};


// The calendar date of the instant shifted by the desktop's offset from UTC at that instant
// (no offset outside the years 1 to 9999, where the zone rules say nothing).
LocalDate local_date(const sdk::Instant& instant);
// "2024-05-07": at least four digits of year, two of month and day.
std::string date_key(const LocalDate& date);

// An optional time read as the timeline reads it: the minimum instant when absent.
sdk::Instant or_min(const std::optional<sdk::Instant>& time);
// An optional RFC 3339 text read the same way; nothing when absent or not valid.
std::optional<sdk::Instant> parse_time(const std::optional<std::string>& text);
// An agent run's created_at, else its started_at, else the minimum instant.
sdk::Instant run_time(const sdk::AgentRun& run);
// An automation run's created_at read as RFC 3339, else its started_at, else the minimum.
sdk::Instant automation_time(const sdk::TasksAutomationRunsResult& run);

struct TimelineItem;

// One entry of a thread after its root: a reply, or an entry of another kind (an agent run).
struct ThreadEntry {
    std::variant<sdk::TaskComment, sdk::AgentRun> content;
    const sdk::TaskComment* reply() const { return std::get_if<sdk::TaskComment>(&content); }
    const sdk::AgentRun* run() const { return std::get_if<sdk::AgentRun>(&content); }
    sdk::Instant timestamp() const;
};

struct TimelineItem {
    enum class Kind : std::uint8_t { Day, Thread, Agent, Automation, Changes, GitHub, Fold, Gap };

    struct Day {
        LocalDate date;
        // The key of the entry below it when an earlier divider of the same list has this date
        // (the day goes on after a gap): its key names that entry too, so keys stay unique.
        std::optional<std::string> before;
    };
    struct Thread {
        sdk::TaskComment root;
        std::vector<ThreadEntry> entries;  // in time order
    };
    struct Agent {
        sdk::AgentRun run;
    };
    struct Automation {
        sdk::TasksAutomationRunsResult run;
    };
    struct Changes {
        std::vector<sdk::ActivityEvent> events;  // never empty, in time order
        std::optional<sdk::UserBrief> actor;     // the first event's
    };
    struct GitHub {
        sdk::ActivityEvent event;
    };
    struct Fold {
        std::string key;         // "fold:" and the key of the first folded group
        sdk::Instant instant;    // that of the first folded group
        std::int64_t hidden = 0; // the number of history events it hides
    };
    struct Gap {
        std::string key;                    // "gap:" and the key of the first hidden entry
        std::vector<sdk::Instant> instants; // of the hidden entries, in order; never empty
    };

    std::variant<Day, Thread, Agent, Automation, Changes, GitHub, Fold, Gap> content;

    Kind kind() const { return static_cast<Kind>(content.index()); }
    std::string key() const;
    sdk::Instant timestamp() const;

    template <class T>
    const T* as() const { return std::get_if<T>(&content); }
    template <class T>
    T* as() { return std::get_if<T>(&content); }
};

// Sorts in place, stable, ascending by instant.
void sort_by_time(std::vector<TimelineItem>& items);

// The entry of one group of history events; the group must not be empty.
TimelineItem changes_item(std::vector<sdk::ActivityEvent> group);

// Groups consecutive events: an event joins the group before it when both have no actor or
// actors with the same id, and it is at most 600 s after that group's last event (a negative
// difference joins; a missing time counts as the minimum).
std::vector<TimelineItem> group_changes(std::vector<sdk::ActivityEvent> events);

// Whether a history event is a GitHub event ("github_" and more).
bool is_github(const sdk::ActivityEvent& event);

// The timeline in order: the main entries (threads, runs, automation runs, GitHub events, in
// that order for equal instants) sorted by time, with the history events shown as changes
// (activity::change_events; sorted by time here) grouped and placed before the first main entry
// that is not earlier than them; the rest after the last.
std::vector<TimelineItem> merge_history(std::vector<TimelineItem> main, std::vector<sdk::ActivityEvent> events);

}  // namespace timeline
