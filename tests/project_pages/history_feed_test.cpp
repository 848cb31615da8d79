// The history feed: items of a commit, sessions, days and the seen set, under a fixed time zone.
#include <QTest>

#include <cstdlib>
#include <ctime>

#include "i18n.h"
#include "project_pages/history.h"
#include "project_pages/history_feed.h"

using namespace project_pages;
using namespace project_pages::history_feed;

namespace {

// 2025-03-05 12:00:00 UTC, 13:00 in Berlin.
constexpr std::int64_t noon = 1741176000;

sdk::UserBrief person(const std::string& id) {
    sdk::UserBrief user;
    user.id = id;
    user.email = id + "@example.com";
    return user;
}

// The defaults describe an edit of task t1 by ada at noon, so two events that name only their ids
// agree in actor, task and time. A row then spells out just the property that is meant to separate
// or join them.
struct E {
    std::string id;
    std::string verb = "task_updated";
    std::string task = "t1";
    // An explicit nullopt makes an event without an actor; leaving the member out gives ada.
    std::optional<std::string> actor = "ada";
    std::int64_t at = noon;  // unix seconds
    std::optional<std::string> reverts;
    std::string subject_type = "task";
};

sdk::ActivityEvent event(const E& e) {
    sdk::ActivityEvent event;
    event.id = e.id;
    event.verb = e.verb;
    event.subject_type = e.subject_type;
    event.subject_id = e.task;
    event.reverts_event_id = e.reverts;
    if (e.actor) event.actor = person(*e.actor);
    event.created_at = sdk::Instant::from_unix(e.at);
    return event;
}

// Events keep the order given, and the commit takes the time of its last one. The batch id
// identifies the commit in the feed, so a row that repeats an id describes the same commit again.
sdk::ProjectHistoryGetResultCommit commit(const std::string& batch, std::vector<E> events) {
    sdk::ProjectHistoryGetResultCommit commit;
    commit.batch_id = batch;
    for (auto& e : events) commit.events.push_back(event(e));
    // The commit's time is a text while an event's is an instant, hence the conversion. The check
    // for emptiness guards back(), which has no defined result on an empty vector; such a commit
    // keeps its time unset.
    if (!commit.events.empty()) commit.created_at = commit.events.back().created_at->to_rfc3339();
    return commit;
}

// The feed as text: days split by "|", sessions by "/", items by ",".
std::string shape(const std::vector<HistoryDay>& days) {
    std::string out;
    for (const auto& day : days) {
        if (!out.empty()) out += "|";
        std::string sessions;
        for (const auto& session : day.sessions) {
            if (!sessions.empty()) sessions += "/";
            std::string items;
            for (const auto& item : session.items) items += (items.empty() ? "" : ",") + item.id;
            sessions += items;
        }
        out += sessions;
        // The day's own count is checked against the text: n separators stand between n + 1 items,
        // so "a,b/c" has one comma and one slash and must count 3. A mismatch adds "!count", which
        // fails the comparison with the expected shape. Ids must contain neither separator.
        if (day.item_count != std::uint64_t(std::count(sessions.begin(), sessions.end(), ',') +
                                            std::count(sessions.begin(), sessions.end(), '/') + 1))
            out += "!count";
    }
    return out;
}

// One event of a description case: what changed and how.
struct D {
    std::string verb = "task_updated";
    // Left out for verbs that speak for themselves, such as a move; an edit names the field whose
    // old and new values follow.
    std::optional<std::string> field;
    sdk::Json old_value;
    sdk::Json new_value;
    sdk::Json payload;  // an object, or null for none
    std::optional<std::string> reverts;
};

// Puts all changes into one commit and returns the first item made of it. At least one change is
// needed, since front() of an empty list is undefined. When the changes do not form a batch, the
// first item is the one of the last change: a status edit followed by "task_archived" yields the
// archiving.
HistoryItem item_of(std::vector<D> changes) {
    sdk::ProjectHistoryGetResultCommit commit;
    commit.batch_id = "batch-1";
    int n = 0;
    for (const auto& d : changes) {
        sdk::ActivityEvent event;
        // The counter is raised before use, so the first event is "ev-1" and, further down, its
        // task "t1"; every change thus has a task of its own.
        event.id = "ev-" + std::to_string(++n);
        event.verb = d.verb;
        event.field = d.field;
        event.old_value = d.old_value;
        event.new_value = d.new_value;
        event.reverts_event_id = d.reverts;
        event.subject_type = "task";
        event.subject_id = "t" + std::to_string(n);
        event.created_at = sdk::Instant::from_unix(noon);
        // Copied key by key, as the event keeps its payload in another container type. Anything
        // but an object leaves the event without a payload.
        if (d.payload.is_object()) {
            sdk::MapOrList<sdk::Json> payload;
            for (const auto& [key, value] : d.payload.items()) payload[key] = value;
            event.payload = payload;
        }
        commit.events.push_back(std::move(event));
    }
    return commit_items(commit).front();
}

// Only the ids listed here can be resolved. The cases use others, such as "gone" and "zz", to
// reach the texts for deleted columns, deleted attributes and former members.
HistoryLookups sample_lookups() {
    HistoryLookups lookups;
    lookups.columns = {{"c1", "Backlog"}, {"c2", "Done"}};
    // The first element spells out std::pair because the type of the list is deduced from it; the
    // bare braces after it could not supply one.
    for (auto [id, name] : {std::pair{"a", "Ada"}, {"b", "Bo"}, {"c", "Cy"}}) {
        auto user = person(id);
        user.display_name = name;
        lookups.members[id] = user;
    }
    // The two types differ in the form of their first colour: "#C2185B" gives a chip with colours,
    // while "red" gives a chip with the name alone.
    lookups.task_types["bug"] = sdk::TaskType{"bug", "Bug", std::nullopt, "#C2185B", "#ffffff"};
    lookups.task_types["odd"] = sdk::TaskType{"odd", "Odd", std::nullopt, "red", "#ffffff"};
    return lookups;
}

// The description as one line: title | detail | chips | values | text values | comment.
std::string written(const ChangeDescription& d) {
    // A star after a chip's text tells that it has colours, so "+ Bug*,+ Odd" means that only the
    // first is coloured.
    std::string chips;
    for (const auto& chip : d.chips) chips += (chips.empty() ? "" : ",") + chip.text + (chip.colours ? "*" : "");
    // A missing pair is written "-", which keeps it apart from a pair with an empty side: a
    // description written where there was none gives "→Steps".
    auto pair = [](const auto& p) { return p ? p->first + "→" + p->second : std::string("-"); };
    return d.title + " | " + d.detail + " | " + chips + " | " + pair(d.values) + " | " + pair(d.text_values) + " | " +
           d.comment.value_or("-");
}

}  // namespace

// Test data columns carry their values in a QVariant, which needs the type to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(std::vector<sdk::ProjectHistoryGetResultCommit>)

class HistoryFeedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Set before tzset, which makes the C library read the variable again. Day borders and
        // session times below are local ones, so without a fixed zone the results would depend on
        // the machine.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void items_of_a_commit() {
        // One move is a change; two moves a batch, also when each undoes a move; two reverts a
        // batch revert; a mixed commit one change per event, last event first.
        auto one_move = commit_items(commit("b1", {{.id = "e1", .verb = "task_moved"}}));
        QCOMPARE(one_move.size(), 1u);
        QCOMPARE(one_move[0].kind, HistoryItemKind::Change);
        // A single change is known by its event's id, while a batch, below, takes the id of its
        // commit.
        QCOMPARE(one_move[0].id, std::string("e1"));

        // Both events also revert something, so this commit fits the rule for reverts too; being
        // all moves decides first. The different tasks do not matter, and the subject key is built
        // from the batch id.
        auto moves = commit_items(commit("b2", {{.id = "e1", .verb = "task_moved", .reverts = "x1"},
                                                {.id = "e2", .verb = "task_moved", .task = "t2", .reverts = "x2"}}));
        QCOMPARE(moves.size(), 1u);
        QCOMPARE(moves[0].kind, HistoryItemKind::BatchMove);
        QCOMPARE(moves[0].id, std::string("b2"));
        QCOMPARE(moves[0].events.size(), 2u);
        QCOMPARE(subject_key(moves[0]), std::string("tasks:b2"));

        // An edit and a move share no verb, so only the fact that both revert something makes them
        // one item.
        auto reverts = commit_items(commit("b3", {{.id = "e1", .reverts = "x1"}, {.id = "e2", .verb = "task_moved", .reverts = "x2"}}));
        QCOMPARE(reverts.size(), 1u);
        QCOMPARE(reverts[0].kind, HistoryItemKind::BatchRevert);

        // The commit lists its events oldest first and the feed shows the newest first, so e1, e2,
        // e3 come out as e3, e2, e1.
        auto mixed = commit_items(commit("b4", {{.id = "e1", .verb = "task_moved"}, {.id = "e2"}, {.id = "e3", .verb = "task_moved"}}));
        QCOMPARE(mixed.size(), 3u);
        QCOMPARE(mixed[0].id + mixed[1].id + mixed[2].id, std::string("e3e2e1"));
        for (const auto& item : mixed) {
            QCOMPARE(item.kind, HistoryItemKind::Change);
            QCOMPARE(item.batch_id, std::string("b4"));
            // Each item has its own event but still knows all three of the commit, which an undo
            // of the whole commit relies on for its count.
            QCOMPARE(item.commit_events.size(), 3u);
        }
        QVERIFY(commit_items(commit("b5", {})).empty());
    }

    void commit_time_falls_back() {
        // The time is sought in three places in turn: the commit's own text, the last event's
        // instant, then the current time. Each step below takes away the source used before it.
        auto c = commit("b", {{.id = "e1", .at = noon}});
        c.created_at = "2025-03-05T10:00:00Z";
        // 10:00 UTC lies two hours, or 7200 s, before the event at 12:00, so the result shows that
        // the commit's own time wins.
        QCOMPARE(commit_time(c).toSecsSinceEpoch(), noon - 7200);
        c.created_at = "yesterday";
        QCOMPARE(commit_time(c).toSecsSinceEpoch(), noon);
        c.events.back().created_at.reset();
        // The clock goes on between the two readings, so the comparison allows a minute instead of
        // asking for equality.
        QVERIFY(std::abs(commit_time(c).toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch()) < 60);
    }

    void sessions_and_days_data() {
        QTest::addColumn<std::vector<sdk::ProjectHistoryGetResultCommit>>("commits");
        QTest::addColumn<QString>("expected");
        using C = std::vector<sdk::ProjectHistoryGetResultCommit>;
        // The limit falls on a whole minute: 1859 s is 30 minutes 59 seconds and still joins,
        // while 1860 s is exactly 31 minutes and does not. The next row holds the other side of
        // the border.
        QTest::newRow("1859 s apart share a session")
            << C{commit("b1", {{.id = "a", .at = noon}}), commit("b2", {{.id = "b", .at = noon - 1859}})} << "a,b";
        QTest::newRow("1860 s apart do not")
            << C{commit("b1", {{.id = "a", .at = noon}}), commit("b2", {{.id = "b", .at = noon - 1860}})} << "a/b";
        // The second commit is 5000 s later than the one before it in the list. The gap is
        // negative, not a long one, so its size must not be taken without the sign.
        QTest::newRow("a negative gap joins")
            << C{commit("b1", {{.id = "a", .at = noon - 5000}}), commit("b2", {{.id = "b", .at = noon}})} << "a,b";
        // A missing actor equals another missing actor but not ada. The last change has none
        // either, yet it stays apart from the first two, because a change can only join the
        // session directly before it.
        QTest::newRow("actor-less changes join each other only")
            << C{commit("b1", {{.id = "a", .actor = std::nullopt}}), commit("b2", {{.id = "b", .actor = std::nullopt}}),
                 commit("b3", {{.id = "c"}}), commit("b4", {{.id = "d", .actor = std::nullopt}})}
            << "a,b/c/d";
        // A minute is well within the limit; the different tasks alone split the two.
        QTest::newRow("two tasks a minute apart")
            << C{commit("b1", {{.id = "a", .at = noon}}), commit("b2", {{.id = "b", .task = "t2", .at = noon - 60}})} << "a/b";
        // Actor and time agree, but the subject key of a batch holds its batch id, "tasks:b1"
        // against "tasks:b2", so two batches never share a session.
        QTest::newRow("two batch moves by one actor")
            << C{commit("b1", {{.id = "a", .verb = "task_moved"}, {.id = "b", .verb = "task_moved", .task = "t2"}}),
                 commit("b2", {{.id = "c", .verb = "task_moved"}, {.id = "d", .verb = "task_moved", .task = "t2"}})}
            << "b1/b2";
        // 00:00:10 and 23:59:50 local time, twenty seconds apart.
        QTest::newRow("across local midnight")
            << C{commit("b1", {{.id = "a", .at = noon + 11 * 3600 + 10}}), commit("b2", {{.id = "b", .at = noon + 11 * 3600 - 10}})}
            << "a|b";
        // 86400 s is one day. An item is compared with the day directly before it in the list, so
        // the third opens a new day instead of returning to the first.
        QTest::newRow("a date that comes back starts another day")
            << C{commit("b1", {{.id = "a", .at = noon}}), commit("b2", {{.id = "b", .at = noon - 86400}}),
                 commit("b3", {{.id = "c", .at = noon}})}
            << "a|b|c";
        // Pages can overlap when new commits shift the list between two requests. The repeated
        // batch id is skipped at its second occurrence, so the item keeps its place before b.
        QTest::newRow("a commit on two pages is shown once, where it first occurs")
            << C{commit("b1", {{.id = "a", .at = noon}}), commit("b2", {{.id = "b", .task = "t2"}}),
                 commit("b1", {{.id = "a", .at = noon}})}
            << "a/b";
        // With no items there is nothing to open a session or a day for; an empty day would show
        // up as an additional "|" in the shape.
        QTest::newRow("a commit without events adds nothing") << C{commit("b1", {}), commit("b2", {{.id = "b"}})} << "b";
        // Columns c1 and c2 are different subjects, but a column's key goes by its type, unlike a
        // task's, so the two changes join.
        QTest::newRow("columns share a session by type")
            << C{commit("b1", {{.id = "a", .task = "c1", .subject_type = "column"}}),
                 commit("b2", {{.id = "b", .task = "c2", .subject_type = "column"}})}
            << "a,b";
    }

    void sessions_and_days() {
        QFETCH(std::vector<sdk::ProjectHistoryGetResultCommit>, commits);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(shape(build_days(commits))), expected);
    }

    void walks_and_short_texts() {
        // The first commit edits two tasks and so gives two changes, x before a. The third holds
        // nothing but moves and gives the single item b3, although both its events concern t1.
        auto days = build_days({commit("b1", {{.id = "a"}, {.id = "x", .task = "t2"}}), commit("b2", {{.id = "b", .at = noon - 9000}}),
                                commit("b3", {{.id = "m1", .verb = "task_moved"}, {.id = "m2", .verb = "task_moved"}})});
        // The position is carried from call to call, so each call goes on behind the item last
        // returned; the walk ends when null comes back.
        FeedPosition position;
        std::string found;
        while (auto item = next_task_change(days, position, "t1")) found += item->id;
        QCOMPARE(found, std::string("ab"));  // the batch move of t1 is no change of it
        QCOMPARE(item_ids(days), (std::vector<std::string>{"x", "a", "b", "b3"}));
        // A single change has one event that a rollback can start from. A batch has no such single
        // point, and a null item, as when nothing is selected, has none either.
        QVERIFY(rollback_target(find_item(days, "a")));
        QVERIFY(!rollback_target(find_item(days, "b3")));
        QVERIFY(!rollback_target(nullptr));

        // The hyphens are dropped and the last six characters kept: "0b1f22aa93c4d1e2" ends in
        // "c4d1e2". An id with fewer characters is kept whole, as the next line shows.
        QCOMPARE(short_hash("0b1f-22aa-93c4-d1e2"), std::string("93c4d1e2").substr(2));
        QCOMPARE(short_hash("a-b"), std::string("ab"));
        // Characters, not bytes: a two-byte letter is kept whole.
        QCOMPARE(short_hash("\u044f-abcde"), std::string("\u044fabcde"));
        // Eight letters remain without the hyphen, x, я, я, a, b, c, d, e; the last six start at
        // the second я. Counting bytes would cut in the wrong place.
        QCOMPARE(short_hash("x\u044f\u044f-abcde"), std::string("\u044fabcde"));
        QCOMPARE(short_task_id("0123456789abcdef"), std::string("01234567"));
        QCOMPARE(short_task_id("abc"), std::string("abc"));
        QCOMPARE(short_task_id("задача-номер-один"), std::string("задача-н"));  // eight characters, not bytes
    }

    void session_times() {
        // Noon is 13:00 in the fixed zone, so the first two changes fall at 13:31 and 13:05, 26
        // minutes apart and thus in one session. The other two concern another task and lie 20 s
        // apart within the minute 12:00.
        auto days = build_days({commit("b1", {{.id = "a", .at = noon + 31 * 60}}), commit("b2", {{.id = "b", .at = noon + 5 * 60}}),
                                commit("b3", {{.id = "c", .task = "t2", .at = noon - 3600 + 20}}),
                                commit("b4", {{.id = "d", .task = "t2", .at = noon - 3600}})});
        // The list runs from new to old, but the range is written from the earlier time to the
        // later one.
        QCOMPARE(session_time(days[0].sessions[0]), std::string("13:05\u201313:31"));
        // Both ends read 12:00, so one time is shown and not a range of equal ends.
        QCOMPARE(session_time(days[0].sessions[1]), std::string("12:00"));
    }
    void day_headings_in_both_languages() {
        // Today is handed in, so the headings do not depend on the date on which the test runs.
        const QDate today(2025, 3, 5);
        i18n::set_current_locale("en");
        QCOMPARE(day_label(today, today), std::string("Today, March 5"));
        QCOMPARE(day_label(today.addDays(-1), today), std::string("Yesterday, March 4"));
        QCOMPARE(day_label(today.addDays(-2), today), std::string("March 3"));
        i18n::set_current_locale("ru");
        QCOMPARE(day_label(today, today), std::string("Сегодня, 5 марта"));
        QCOMPARE(day_label(QDate(2025, 1, 21), today), std::string("21 января"));
        // The locale is global to the process, and the tests that follow expect English.
        i18n::set_current_locale("en");
    }

    // Russian takes one of several forms by the number: 1, 3 and 5 each need a different ending of
    // the noun. In "history.reverted" the word for undone changes along with it.
    void russian_outcome_texts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("one undone") << "history.reverted" << 1 << "1 изменение отменено";
        QTest::newRow("few undone") << "history.reverted" << 3 << "3 изменения отменены";
        QTest::newRow("one rolled back") << "history.rolled_back" << 1 << "Задача откачена · 1 изменение";
        QTest::newRow("many rolled back") << "history.rolled_back" << 5 << "Задача откачена · 5 изменений";
    }

    void russian_outcome_texts() {
        QFETCH(QString, key);
        QFETCH(int, n);
        QFETCH(QString, text);
        i18n::set_current_locale("ru");
        const std::string got = i18n::translate_plural(key.toStdString(), n);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the later tests in Russian.
        i18n::set_current_locale("en");
        QCOMPARE(QString::fromStdString(got), text);
    }

    // Each case goes through item_of, describe and written, and is compared as one line. An absent
    // part leaves its place empty or shows a dash, so text in the wrong part fails too.
    void descriptions() {
        using J = sdk::Json;
        const auto lookups = sample_lookups();
        struct Case {
            const char* name;
            // In commit order. Only the item that item_of returns is described, so in a commit
            // that is no batch the earlier events leave no trace in the expected line.
            std::vector<D> events;
            std::string en;
            std::string ru = {};  // empty: not checked in Russian
        };
        // Lists are compared as sets: from a, b to b, c, 7 the unchanged b gives no chip, c is
        // added, a removed, and the 7, which is no id, skipped. Values that cannot be read become
        // a dash: February 30, the time "9:30", the priorities 2.5 and "3". Priority 0 also counts
        // as none. A batch names each column once, in order of first appearance: Backlog, Backlog,
        // Done gives "Backlog · Done".
        const std::vector<Case> cases{
            {"a move inside one column", {{.verb = "task_moved", .old_value = "c1", .new_value = "c1"}},
             "Reordered in column |  |  | - | - | -"},
            {"a move between columns", {{.verb = "task_moved", .old_value = "c1", .new_value = "c2"}},
             "Moved to column |  |  | Backlog→Done | - | -"},
            {"a move from a deleted column", {{.verb = "task_moved", .old_value = "gone", .new_value = "c2"}},
             "Moved to column |  |  | deleted column→Done | - | -",
             "Перемещена в колонку |  |  | удалённая колонка→Done | - | -"},
            {"a batch move from Backlog, Backlog and Done",
             {{.verb = "task_moved", .old_value = "c1", .new_value = "c2"},
              {.verb = "task_moved", .old_value = "c1", .new_value = "c2"},
              {.verb = "task_moved", .old_value = "c2", .new_value = "c1"}},
             "Moved 3 tasks |  |  | Backlog · Done→Done · Backlog | - | -",
             "Перемещены 3 задачи |  |  | Backlog · Done→Done · Backlog | - | -"},
            {"an undo of one change",
             {{.field = "title", .old_value = "b", .new_value = "a", .reverts = "0b1f-22aa-93c4-d1e2"}},
             "Undo of c4d1e2 | title changed |  | b→a | - | -", "Отмена c4d1e2 | изменено название |  | b→a | - | -"},
            {"an undo of several changes", {{.reverts = "aaaa-111111"}, {.verb = "task_moved", .reverts = "bbbb-222222"}},
             "Undo of 2 changes | 111111, 222222 |  | - | - | -"},
            {"assignees A, B to B, C", {{.field = "assignee_ids", .old_value = J{"a", "b"}, .new_value = J{"b", "c", 7}}},
             "Assignees |  | + Cy,\u2212 Ada | - | - | -"},
            {"a former member", {{.field = "assignee_ids", .old_value = nullptr, .new_value = J{"zz"}}},
             "Assignees |  | + former member | - | - | -"},
            {"attributes: coloured, bad colour, deleted",
             {{.field = "attribute_ids", .old_value = J{"gone"}, .new_value = J{"bug", "odd"}}},
             "Attributes |  | + Bug*,+ Odd,\u2212 deleted attribute | - | - | -"},
            {"priorities 0 and 8", {{.field = "priority", .old_value = 0, .new_value = 8}}, "Priority |  |  | —→High · 8 | - | -",
             "Приоритет |  |  | —→Высокий · 8 | - | -"},
            {"priorities 9 and 10", {{.field = "priority", .old_value = 9, .new_value = 10}},
             "Priority |  |  | Urgent · 9→Urgent · 10 | - | -"},
            {"priorities missing, a fraction, text", {{.field = "priority", .old_value = 2.5, .new_value = "3"}},
             "Priority |  |  | —→— | - | -"},
            {"a start date with a time part, an invalid date",
             {{.field = "start_date", .old_value = "2025-03-05T10:00:00Z", .new_value = "2025-02-30"}},
             "Start date |  |  | Mar 5→— | - | -", "Дата начала |  |  | 5 мар→— | - | -"},
            {"a date without leading zeros, a date with its time cut inside",
             {{.field = "end_date", .old_value = "2025-3-5", .new_value = "2025-3-5T10:00:00Z"}}, "Due date |  |  | Mar 5→— | - | -"},
            {"an end time with seconds, a four-character time",
             {{.field = "end_time", .old_value = "09:30:00", .new_value = "9:30"}}, "End time |  |  | 09:30→— | - | -"},
            {"a cleared title", {{.field = "title", .old_value = "  Plan ", .new_value = ""}}, "Title changed |  |  | Plan→— | - | -"},
            {"a description emptied on both sides", {{.field = "body_doc", .old_value = " ", .new_value = nullptr}},
             "Task description |  |  | - | - | -"},
            {"a description written", {{.field = "body_doc", .old_value = "", .new_value = "Steps"}},
             "Task description |  |  | - | →Steps | -"},
            {"a task created in a column, with a comment",
             {{.verb = "task_created", .payload = {{"column_id", "c1"}, {"comment", "from the inbox"}}}},
             "Created task | in Backlog |  | - | - | from the inbox"},
            {"a task created without a column", {{.verb = "task_created", .payload = {{"column_id", nullptr}}}},
             "Created task |  |  | - | - | -"},
            {"a column created", {{.verb = "column_created", .payload = {{"name", "Review"}}}}, "Created column | Review |  | - | - | -"},
            {"a column deleted without a name", {{.verb = "column_deleted", .payload = {{"name", 4}}}}, "Deleted column |  |  | - | - | -"},
            {"a field and a verb without texts", {{.field = "status"}, {.verb = "task_archived"}},
             "history.verbs.task_archived |  |  | - | - | -"},
        };
        // Every case in English; those with a Russian line in Russian too.
        for (const auto& c : cases)
            QCOMPARE(QString::fromStdString(written(describe(item_of(c.events), lookups))), QString::fromStdString(c.en));
        // The locale is switched for a whole pass, not for each case; describe reads it at the
        // moment of the call.
        i18n::set_current_locale("ru");
        for (const auto& c : cases)
            if (!c.ru.empty())
                QCOMPARE(QString::fromStdString(written(describe(item_of(c.events), lookups))), QString::fromStdString(c.ru));
        i18n::set_current_locale("en");
    }

    void tones_and_icons() {
        struct Case {
            std::vector<D> events;
            ChangeTone tone;
            std::string icon;
        };
        // An undo overrides both verb and field, even where the commit is all moves. Otherwise
        // tone and icon are chosen separately: "task_restored" with a field of attributes takes
        // its tone from the verb and its icon from the field, and a deleted comment keeps the
        // comment icon with the tone of a deletion.
        const std::vector<Case> cases{
            {{{.verb = "task_created"}}, ChangeTone::Created, "icons/circle-plus.svg"},
            {{{.verb = "task_deleted"}}, ChangeTone::Deleted, "icons/trash.svg"},
            {{{.verb = "task_moved", .old_value = "c1", .new_value = "c1"}}, ChangeTone::Moved, "icons/columns-3.svg"},
            {{{.verb = "task_commented"}}, ChangeTone::Moved, "icons/message-square.svg"},
            {{{.verb = "task_comment_deleted"}}, ChangeTone::Deleted, "icons/message-square.svg"},
            {{{.verb = "column_tasks_moved"}}, ChangeTone::Moved, "icons/columns-3.svg"},
            {{{.field = "end_time"}}, ChangeTone::Edit, "icons/calendar.svg"},
            {{{.field = "assignee_ids"}}, ChangeTone::Edit, "icons/users.svg"},
            {{{.verb = "task_restored", .field = "attribute_ids"}}, ChangeTone::Created, "icons/tag.svg"},
            {{{.field = "status"}}, ChangeTone::Edit, "icons/pencil.svg"},
            {{{.field = "title", .reverts = "x"}}, ChangeTone::Reverted, "icons/undo-2.svg"},
            {{{.verb = "task_moved", .reverts = "x"}, {.verb = "task_moved", .reverts = "y"}}, ChangeTone::Reverted, "icons/undo-2.svg"},
            {{{.verb = "task_moved"}, {.verb = "task_moved"}}, ChangeTone::Moved, "icons/arrow-right-left.svg"},
            {{{.reverts = "x"}, {.reverts = "y"}}, ChangeTone::Reverted, "icons/undo-2.svg"},
        };
        for (const auto& c : cases) {
            const auto item = item_of(c.events);
            // Compared as numbers so that a failure can print both values.
            QCOMPARE(int(change_tone(item)), int(c.tone));
            QCOMPARE(item_icon(item), c.icon);
        }
    }
};

// Nothing here opens a window, so an application without a GUI is enough. The moc include after it
// brings in the meta-object code of a class declared in a source file.
QTEST_GUILESS_MAIN(HistoryFeedTest)
#include "history_feed_test.moc"
