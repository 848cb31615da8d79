/*
 * Turns the service's commits into the rows of the history page, and the rows into words, tones
 * and icons. build_days runs the commits through commit_items and files the resulting items by day
 * and session, comparing an item with just the last day and last session so far, so the input must
 * already be in feed order. The finding and walking functions read that nested result in the same
 * order. describe takes one finished item plus the id tables from lookups_of, and an id that the
 * tables lack becomes a translated fallback text.
 */
#include "project_pages/history_feed.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <unordered_set>

#include "color.h"
#include "i18n.h"
#include "kit/date_picker.h"
#include "sdk/instant.h"
#include "task/changes.h"

namespace project_pages::history_feed {

namespace {

// The result is in the machine's time zone, so the day an item falls under depends on that zone.
QDateTime local_time(const sdk::Instant& instant) {
    return QDateTime::fromMSecsSinceEpoch(instant.unix_milliseconds());
}

bool all_of_events(const std::vector<sdk::ActivityEvent>& events, auto test) {
    return std::all_of(events.begin(), events.end(), test);
}

// Two missing actors count as the same one, while a missing and a present actor differ. Comparing
// ids keeps one person's changes together when the other user data differs between events.
bool same_actor(const std::optional<sdk::UserBrief>& a, const std::optional<sdk::UserBrief>& b) {
    if (!a || !b) return !a && !b;
    return a->id == b->id;
}

}  // namespace

// An id that occurs twice in a page keeps its later entry.
HistoryLookups lookups_of(const sdk::ProjectHistoryGetResult& page) {
    HistoryLookups lookups;
    for (const auto& member : page.members) lookups.members.insert_or_assign(member.id, member);
    for (const auto& column : page.columns) lookups.columns.insert_or_assign(column.id, column.name);
    for (const auto& type : page.task_types) lookups.task_types.insert_or_assign(type.id, type);
    return lookups;
}

// A "created_at" that does not parse falls through to the events just like a missing one. The
// current time is the last resort, which files the commit under today.
QDateTime commit_time(const sdk::ProjectHistoryGetResultCommit& commit) {
    if (commit.created_at) {
        if (auto parsed = sdk::Instant::parse(*commit.created_at)) return local_time(parsed.value());
    }
    if (!commit.events.empty() && commit.events.back().created_at) return local_time(*commit.events.back().created_at);
    return QDateTime::currentDateTime();
}

// A commit without events gives no items. A batch needs at least two events, so a lone move or
// undo becomes a plain Change; the size check also matters because the all-of test is true for an
// empty list.
std::vector<HistoryItem> commit_items(const sdk::ProjectHistoryGetResultCommit& commit) {
    std::vector<HistoryItem> items;
    const auto& events = commit.events;
    const bool batch = events.size() >= 2;
    // Moves are tried first: a batch of moves that each undo a move is still shown as moves.
    if (batch && all_of_events(events, [](const auto& e) { return e.verb == "task_moved"; })) {
        // A batch row has no event id of its own, so the batch id serves as both ids.
        items.push_back({commit.batch_id, commit.batch_id, events, events, commit_time(commit), HistoryItemKind::BatchMove});
        return items;
    }
    if (batch && all_of_events(events, [](const auto& e) { return e.reverts_event_id.has_value(); })) {
        items.push_back({commit.batch_id, commit.batch_id, events, events, commit_time(commit), HistoryItemKind::BatchRevert});
        return items;
    }
    items.reserve(events.size());
    // Walking backwards puts the commit's last event on top, in keeping with a feed that runs from
    // newer to older.
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        const QDateTime time = event->created_at ? local_time(*event->created_at) : commit_time(commit);
        // The row shows one event but carries a copy of the whole commit, so a commit of 3 events
        // yields 3 items with 3 commit events apiece.
        items.push_back({event->id, commit.batch_id, {*event}, events, time, HistoryItemKind::Change});
    }
    return items;
}

// Needs an item with at least one event. The batch id in a batch move's key keeps it apart from
// the moves of other commits. Subjects other than tasks share a key by type alone, so changes to
// two different columns can land in one session.
std::string subject_key(const HistoryItem& item) {
    if (item.kind == HistoryItemKind::BatchMove) return "tasks:" + item.batch_id;
    const auto& event = item.events.front();
    if (event.subject_type == "task") return "task:" + event.subject_id;
    return event.subject_type;
}

std::vector<HistoryDay> build_days(const std::vector<sdk::ProjectHistoryGetResultCommit>& commits) {
    std::vector<HistoryDay> days;
    std::unordered_set<std::string> seen;
    for (const auto& commit : commits) {
        // Skipped before its id is recorded, so a later commit with the same batch id and some
        // events still gets in. The code below also relies on items having a first event.
        if (commit.events.empty()) continue;
        // Across pages the first occurrence of a commit wins.
        if (!seen.insert(commit.batch_id).second) continue;
        for (auto& item : commit_items(commit)) {
            const QDate date = item.time.date();
            // Only the last day is compared: a date that comes back later starts another day.
            if (days.empty() || days.back().date != date) days.push_back({{}, 0, date});
            // Taken after the push above, since growing the vector can move the days and leave an
            // older reference dangling.
            HistoryDay& day = days.back();
            std::string key = subject_key(item);
            const auto& actor = item.events.front().actor;
            bool joins = false;
            if (!day.sessions.empty()) {
                const HistorySession& last = day.sessions.back();
                // The feed runs from newer to older, so the gap is the session's last item minus
                // this one; a negative gap (an older commit listed first) joins as well.
                const qint64 gap = (last.items.back().time.toMSecsSinceEpoch() - item.time.toMSecsSinceEpoch()) / 1000;
                // The gap is measured from the session's latest added item, not from its start:
                // changes at 12:00, 11:35 and 11:10 are 1500 seconds apart and form one session
                // spanning 50 minutes. Fractions of a second are cut off, so 1859.9 seconds still
                // joins and 1860 does not.
                joins = same_actor(last.actor, actor) && last.subject_key == key && gap < session_gap_seconds;
            }
            // The lead event and the actor are copied out of the item here, before the next line
            // moves it away. A new day has no sessions, so its first item comes through here and a
            // session never spans two dates.
            if (!joins) day.sessions.push_back({item.events.front(), std::move(key), {}, actor});
            day.sessions.back().items.push_back(std::move(item));
            ++day.item_count;
        }
    }
    return days;
}

// The pointer leads into the given days and is valid as long as they are neither changed nor
// destroyed. A batch row is found by its batch id, not by the ids of its events.
const HistoryItem* find_item(const std::vector<HistoryDay>& days, std::string_view id) {
    for (const auto& day : days)
        for (const auto& session : day.sessions)
            for (const auto& item : session.items)
                if (item.id == id) return &item;
    return nullptr;
}

std::vector<std::string> item_ids(const std::vector<HistoryDay>& days) {
    std::vector<std::string> ids;
    for (const auto& day : days)
        for (const auto& session : day.sessions)
            for (const auto& item : session.items) ids.push_back(item.id);
    return ids;
}

// Adds up the row counts that build_days kept per day, so the sessions need not be walked.
std::uint64_t item_count(const std::vector<HistoryDay>& days) {
    std::uint64_t count = 0;
    for (const auto& day : days) count += day.item_count;
    return count;
}

// The position is the caller's and holds plain indexes, so it has to be used with the same days
// from call to call. Start with a zero position and repeat until nothing comes back; further calls
// then return nothing again.
std::optional<HistoryItem> next_task_change(const std::vector<HistoryDay>& days, FeedPosition& position,
                                            std::string_view task_id) {
    // Moving on to another day resets the inner indexes. They are not reset on entry, which is
    // what lets a call resume in the middle of a session.
    for (; position.day < days.size(); ++position.day, position.session = 0, position.item = 0) {
        const auto& sessions = days[position.day].sessions;
        for (; position.session < sessions.size(); ++position.session, position.item = 0) {
            const auto& items = sessions[position.session].items;
            while (position.item < items.size()) {
                // The index moves past the item before it is tested, so a returned item is not
                // returned again by the next call.
                const HistoryItem& item = items[position.item++];
                if (item.kind == HistoryItemKind::Change && item.events.front().subject_id == task_id) return item;
            }
        }
    }
    return std::nullopt;
}

// Accepts null, so the result of find_item can be passed straight in. When the service does not
// say whether the subject is deleted, it counts as present.
const HistoryItem* rollback_target(const HistoryItem* item) {
    if (!item || item->kind != HistoryItemKind::Change) return nullptr;
    const auto& event = item->events.front();
    if (event.subject_type != "task" || event.subject_deleted.value_or(false)) return nullptr;
    return item;
}

// For example "ab12-34cdef" loses its dash and becomes "34cdef". An id of six characters or fewer
// comes back whole, apart from its dashes.
std::string short_hash(std::string_view id) {
    std::string hash;
    for (char c : id)
        if (c != '-') hash.push_back(c);
    // The last six characters, not bytes: an id is text and a cut inside a UTF-8 sequence would
    // show as broken text.
    std::size_t start = hash.size();
    for (int kept = 0; start > 0 && kept < 6; ++kept) {
        // Steps back one byte, then on over UTF-8 continuation bytes (binary 10xxxxxx), so that
        // start rests on the first byte of a character.
        do --start;
        while (start > 0 && (static_cast<unsigned char>(hash[start]) & 0xC0) == 0x80);
    }
    hash.erase(0, start);
    return hash;
}

namespace {

constexpr std::string_view em_dash = "\u2014";

// The old and new values of a move are column ids; when they are equal the task changed its place
// within one column.
bool is_task_moved_in_place(const sdk::ActivityEvent& event) {
    return event.verb == "task_moved" && event.old_value == event.new_value;
}

// The title of one event, before an undo renames it.
std::string event_title(const sdk::ActivityEvent& event) {
    if (is_task_moved_in_place(event)) return i18n::translate("history.verbs.task_reordered");
    // An update that names no field falls through to the general title of its verb.
    if (event.verb == "task_updated" && event.field) return i18n::translate("history.fields." + *event.field);
    return i18n::translate("history.verbs." + event.verb);
}

// The string elements of a JSON array, in order; none for anything else.
std::vector<std::string> ids_of(const sdk::Json& value) {
    std::vector<std::string> ids;
    if (!value.is_array()) return ids;
    for (const auto& element : value)
        if (element.is_string()) ids.push_back(element.get<std::string>());
    return ids;
}

// Null means there is no payload or no such key. A key that holds a JSON null still gives a
// pointer, so callers check the type of the value as well.
const sdk::Json* payload_value(const sdk::ActivityEvent& event, const std::string& key) {
    if (!event.payload) return nullptr;
    const auto found = event.payload->find(key);
    return found == event.payload->end() ? nullptr : &found->second;
}

// Equal neighbours merged into one; a name that comes back later stays.
std::string joined_runs(const std::vector<std::string>& names) {
    std::string out;
    // Points at the name before, and is null just for the first one, which gets no separator. "To
    // do", "To do", "Doing", "To do" gives "To do · Doing · To do".
    const std::string* previous = nullptr;
    for (const auto& name : names) {
        if (previous && *previous == name) continue;
        if (previous) out += " \u00b7 ";
        out += name;
        previous = &name;
    }
    return out;
}

// Goes through QString because lowering byte by byte would miss letters outside ASCII.
std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

std::string value_text(const sdk::Json& value) {
    if (!value.is_string()) return {};
    return QString::fromStdString(value.get<std::string>()).trimmed().toStdString();
}

std::string or_dash(std::string text) { return text.empty() ? std::string(em_dash) : std::move(text); }

std::string format_date_value(const sdk::Json& value) {
    if (!value.is_string()) return std::string(em_dash);
    // "%Y-%m-%d" over the first ten characters, all of them: the month and the day may come
    // without their leading zero ("2025-3-5").
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // Cutting to ten characters drops a time that follows a full date: "2025-03-05T10:00" is read
    // as "2025-03-05".
    const auto match = pattern.match(QString::fromStdString(value.get<std::string>()).left(10));
    if (!match.hasMatch()) return std::string(em_dash);
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern checks digits alone; a day such as "2025-02-30" matches it and is turned away
    // here.
    if (!date.isValid()) return std::string(em_dash);
    return kit::short_date(date, i18n::current_locale()).toStdString();
}

std::string short_id(const sdk::Json& value) {
    if (!value.is_string()) return std::string(em_dash);
    const QString text = QString::fromStdString(value.get<std::string>());
    // Characters, not bytes or UTF-16 units: a pair of surrogates is one character.
    const auto characters = text.toUcs4();
    if (characters.size() < 5) return std::string(em_dash);
    // The length is passed because the list has no terminating zero. Both element types are 32
    // bits wide, which the cast relies on.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), 5).toStdString();
}

std::string priority_text(const sdk::Json& value) {
    if (!value.is_number_integer()) return std::string(em_dash);
    const bool is_unsigned = value.is_number_unsigned();
    // An unsigned number too large for the signed type is capped at its maximum; converted
    // directly it could turn negative and show as no priority.
    const std::int64_t n = is_unsigned ? std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT64_MAX))
                                       : value.get<std::int64_t>();
    if (n <= 0) return std::string(em_dash);
    // Levels run 1 to 3 low, 4 to 6 medium, 7 and 8 high, 9 and up urgent. The tests go from the
    // top down, so the first one that holds decides.
    const char* level = n >= 9 ? "urgent" : n >= 7 ? "high" : n >= 4 ? "medium" : "low";
    return i18n::translate(std::string("history.priorities.") + level) + " \u00b7 " + std::to_string(n);
}

// A null value and an id missing from the table give the same text, so a caller that must tell "no
// column" apart has to check for null first.
std::string column_name(const std::unordered_map<std::string, std::string>& columns, const sdk::Json& value) {
    if (value.is_string()) {
        const auto found = columns.find(value.get<std::string>());
        if (found != columns.end()) return found->second;
    }
    return i18n::translate("history.deleted_column");
}

std::vector<ChangeChip> id_chips(std::string_view field, const std::vector<std::string>& old_ids,
                                 const std::vector<std::string>& new_ids, const HistoryLookups& lookups) {
    // Builds one chip. Any field other than "attribute_ids" is looked up among the members.
    auto chip = [&](const std::string& id, const char* sign) {
        ChangeChip chip;
        if (field == "attribute_ids") {
            const auto found = lookups.task_types.find(id);
            if (found == lookups.task_types.end()) {
                chip.text = sign + i18n::translate("history.deleted_attribute");
                return chip;
            }
            chip.text = sign + found->second.name;
            const auto background = color::parse_hex(found->second.color);
            const auto text = color::parse_hex(found->second.text_color);
            // Colours are set as a pair or not at all, so a custom text colour is never combined
            // with the default background or the reverse.
            if (background && text) chip.colours = std::pair{*background, *text};
            return chip;
        }
        const auto found = lookups.members.find(id);
        chip.text = sign + (found == lookups.members.end() ? i18n::translate("history.former_member")
                                                           : found->second.display_label());
        return chip;
    };
    auto contains = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<ChangeChip> chips;
    // With old ids a, b and new ids b, c the result is "+" for c, then "−" for a; b is in both
    // lists and gets no chip.
    for (const auto& id : new_ids)
        if (!contains(old_ids, id)) chips.push_back(chip(id, "+ "));
    for (const auto& id : old_ids)
        if (!contains(new_ids, id)) chips.push_back(chip(id, "\u2212 "));
    return chips;
}

// The comment is looked up first, for any kind of item. Batches then return early, and the rest
// deals with the single event of a Change.
ChangeDescription describe(const HistoryItem& item, const HistoryLookups& lookups) {
    ChangeDescription description;
    // The first event with a text comment supplies it; comments on later events of a batch are not
    // shown.
    for (const auto& event : item.events) {
        if (const auto* comment = payload_value(event, "comment"); comment && comment->is_string()) {
            description.comment = comment->get<std::string>();
            break;
        }
    }
    const auto count = std::int64_t(item.events.size());
    if (item.kind == HistoryItemKind::BatchMove) {
        description.title = i18n::translate_plural("history.batch_moved", count);
        std::vector<std::string> from, to;
        for (const auto& event : item.events) {
            from.push_back(column_name(lookups.columns, event.old_value));
            to.push_back(column_name(lookups.columns, event.new_value));
        }
        // The two sides are merged separately and do not pair up by position: moves A to C, A to C
        // and B to C read "A · B" and "C".
        description.values = std::pair{joined_runs(from), joined_runs(to)};
        return description;
    }
    if (item.kind == HistoryItemKind::BatchRevert) {
        description.title = i18n::translate_plural("history.reverted_many", count);
        for (const auto& event : item.events) {
            if (!event.reverts_event_id) continue;
            if (!description.detail.empty()) description.detail += ", ";
            description.detail += short_hash(*event.reverts_event_id);
        }
        return description;
    }

    const auto& event = item.events.front();
    description.title = event_title(event);
    if (event.reverts_event_id) {
        // The plain title has to be saved as the detail before the next line replaces it with the
        // undo title.
        description.detail = lower(description.title);
        description.title = i18n::translate_with("history.reverted_one", {{"hash", short_hash(*event.reverts_event_id)}});
    }
    // A move within one column is left out, as both sides would show the same name; its title
    // already says the task was reordered.
    if (event.verb == "task_moved" && event.old_value != event.new_value) {
        description.values = std::pair{column_name(lookups.columns, event.old_value), column_name(lookups.columns, event.new_value)};
        return description;
    }
    if (event.verb == "task_created") {
        // A null column is checked here because column_name would present it as a deleted column.
        if (const auto* column = payload_value(event, "column_id"); column && !column->is_null())
            description.detail = i18n::translate_with("history.in_column", {{"column", column_name(lookups.columns, *column)}});
        return description;
    }
    if (event.verb == "column_created" || event.verb == "column_deleted" || event.verb == "column_tasks_moved") {
        const auto* name = payload_value(event, "name");
        description.detail = name && name->is_string() ? name->get<std::string>() : std::string();
        return description;
    }
    if (!event.field) return description;
    const std::string& field = *event.field;
    if (field == "title") {
        description.values = std::pair{or_dash(value_text(event.old_value)), or_dash(value_text(event.new_value))};
    } else if (field == "body_doc") {
        auto old_text = value_text(event.old_value);
        auto new_text = value_text(event.new_value);
        // Blank text on both sides leaves the pair unset. If one side has text, the other stays an
        // empty string rather than a dash.
        if (!old_text.empty() || !new_text.empty()) description.text_values = std::pair{std::move(old_text), std::move(new_text)};
    } else if (field == "start_date" || field == "end_date") {
        description.values = std::pair{format_date_value(event.old_value), format_date_value(event.new_value)};
    } else if (field == "start_time" || field == "end_time") {
        description.values = std::pair{short_id(event.old_value), short_id(event.new_value)};
    } else if (field == "priority") {
        description.values = std::pair{priority_text(event.old_value), priority_text(event.new_value)};
    } else if (field == "assignee_ids" || field == "attribute_ids") {
        // ids_of turns a null or other non-array value into an empty list, so a first assignment
        // shows all its people as added.
        description.chips = id_chips(field, ids_of(event.old_value), ids_of(event.new_value), lookups);
    }
    return description;
}

// The undo test comes before the verbs, so undoing a deletion has the Reverted tone, not Deleted.
// A verb not named here counts as an edit.
ChangeTone change_tone(const HistoryItem& item) {
    const auto& event = item.events.front();
    if (item.kind == HistoryItemKind::BatchRevert || event.reverts_event_id) return ChangeTone::Reverted;
    if (item.kind == HistoryItemKind::BatchMove) return ChangeTone::Moved;
    const std::string& verb = event.verb;
    if (verb == "task_created" || verb == "task_restored" || verb == "column_created") return ChangeTone::Created;
    if (verb == "task_deleted" || verb == "task_comment_deleted" || verb == "column_deleted") return ChangeTone::Deleted;
    if (verb == "task_moved" || verb == "task_commented" || verb == "column_tasks_moved") return ChangeTone::Moved;
    return ChangeTone::Edit;
}

std::string change_icon(const sdk::ActivityEvent& event) { return changes::icon(event); }

// Tests undo before batch move, in the same order as change_tone, so a row's icon and tone agree.
std::string item_icon(const HistoryItem& item) {
    if (item.kind == HistoryItemKind::BatchRevert || item.events.front().reverts_event_id) return "icons/undo-2.svg";
    if (item.kind == HistoryItemKind::BatchMove) return "icons/arrow-right-left.svg";
    return change_icon(item.events.front());
}

}  // namespace project_pages::history_feed
