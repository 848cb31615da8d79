#pragma once

// The project history as the history page lists it: the service's commits (one per user action)
// turned into days, sessions (runs of changes by one actor on one subject within about half an
// hour) and items (one row each).
//
//   auto days = project_pages::history_feed::build_days(commits);   // newest commits first
//   const auto* item = history_feed::find_item(days, selection);

#include <QColor>
#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sdk/models/activity.h"
#include "sdk/models/people.h"
#include "sdk/models/project_history.h"
#include "sdk/models/tasks.h"

namespace project_pages::history_feed {

enum class HistoryItemKind : std::uint8_t {
    Change = 0,       // one event
    BatchMove = 1,    // a whole commit of two or more task moves
    BatchRevert = 2,  // a whole commit of two or more events that each undo an earlier one
};

struct HistoryItem {
    std::string id;        // the event's id (Change) or the commit's batch id (batches)
    std::string batch_id;  // the commit's batch id
    std::vector<sdk::ActivityEvent> events;         // the one event, or the whole commit for a batch
    std::vector<sdk::ActivityEvent> commit_events;  // the whole commit, in its order
    QDateTime time;                                 // local time
    HistoryItemKind kind = HistoryItemKind::Change;
};

struct HistorySession {
    sdk::ActivityEvent lead_event;  // the first event of the first item
    std::string subject_key;
    std::vector<HistoryItem> items;  // never empty
    std::optional<sdk::UserBrief> actor;
};

struct HistoryDay {
    std::vector<HistorySession> sessions;  // never empty
    std::uint64_t item_count = 0;
    QDate date;  // local
};

// The members, column names and task types of the last loaded page, by id.
struct HistoryLookups {
    std::unordered_map<std::string, sdk::UserBrief> members;
    std::unordered_map<std::string, std::string> columns;
    std::unordered_map<std::string, sdk::TaskType> task_types;
};

// Items of one session whose gap to the session's last item is below this many whole seconds.
inline constexpr std::int64_t session_gap_seconds = 1860;

HistoryLookups lookups_of(const sdk::ProjectHistoryGetResult& page);

// The commit's time: its own "created_at" when it reads as RFC 3339, else its last event's,
// else now; in local time.
QDateTime commit_time(const sdk::ProjectHistoryGetResultCommit& commit);
// A commit's rows: one BatchMove, one BatchRevert, or one Change per event from the last event
// to the first.
std::vector<HistoryItem> commit_items(const sdk::ProjectHistoryGetResultCommit& commit);
// What items of one session share: "tasks:<batch>" for a batch move, "task:<id>" for a task's
// change, else the subject's type.
std::string subject_key(const HistoryItem& item);
// The feed of the commits in their order; a batch id seen before is skipped.
std::vector<HistoryDay> build_days(const std::vector<sdk::ProjectHistoryGetResultCommit>& commits);

const HistoryItem* find_item(const std::vector<HistoryDay>& days, std::string_view id);
std::vector<std::string> item_ids(const std::vector<HistoryDay>& days);
std::uint64_t item_count(const std::vector<HistoryDay>& days);

// A walk over the Change items of one task in feed order.
struct FeedPosition {
    std::size_t day = 0, session = 0, item = 0;
};
std::optional<HistoryItem> next_task_change(const std::vector<HistoryDay>& days, FeedPosition& position,
                                            std::string_view task_id);

// The item when it can be a rollback point: a change of a task that is not deleted.
const HistoryItem* rollback_target(const HistoryItem* item);
// The id without its dashes, cut to its last six characters.
std::string short_hash(std::string_view id);

// What a change did, in words: the row's title and detail, the people or attributes added and
// removed, the old and the new value, and the comment that came with it.
struct ChangeChip {
    std::string text;
    std::optional<std::pair<QColor, QColor>> colours;  // background, text; the default chip colours without
    bool operator==(const ChangeChip&) const = default;
};

struct ChangeDescription {
    std::string title;
    std::string detail;
    std::vector<ChangeChip> chips;
    std::optional<std::pair<std::string, std::string>> values;       // old, new
    std::optional<std::pair<std::string, std::string>> text_values;  // the description's old and new text
    std::optional<std::string> comment;
};

// The colour category of a change: its badge and icon colour.
enum class ChangeTone : std::uint8_t { Edit = 0, Created = 1, Deleted = 2, Moved = 3, Reverted = 4 };

ChangeDescription describe(const HistoryItem& item, const HistoryLookups& lookups);
ChangeTone change_tone(const HistoryItem& item);
// The icon of one event, as an asset path ("icons/pencil.svg"): by verb, else by field.
std::string change_icon(const sdk::ActivityEvent& event);
// The icon of a row: an undo, a batch move, else the icon of its first event.
std::string item_icon(const HistoryItem& item);

// A JSON string without its surrounding white space; empty for anything else.
std::string value_text(const sdk::Json& value);
// The text, or the em dash when it is empty.
std::string or_dash(std::string text);
// A JSON string beginning with "YYYY-MM-DD" as a short date ("Mar 5", "5 мар"); else the em dash.
std::string format_date_value(const sdk::Json& value);
// The first five characters of a JSON string ("09:30" of "09:30:00"); the em dash for anything
// else or a shorter string.
std::string short_id(const sdk::Json& value);
// A priority above 0 as its level and number ("High · 8"); else the em dash.
std::string priority_text(const sdk::Json& value);
// The name of the column a JSON string names; "deleted column" for anything else.
std::string column_name(const std::unordered_map<std::string, std::string>& columns, const sdk::Json& value);
// "+ name" for each id only in the new list, then "− name" for each only in the old one; the
// field is "assignee_ids" (members) or "attribute_ids" (task types, with their colours).
std::vector<ChangeChip> id_chips(std::string_view field, const std::vector<std::string>& old_ids,
                                 const std::vector<std::string>& new_ids, const HistoryLookups& lookups);

}  // namespace project_pages::history_feed
