// The dashboard's rules without an event loop: due groups and labels, dates in both languages,
// relative times and day headings in a zone east of UTC, the header sentence, the projects
// block's selections and the day cell's bar.
#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <tuple>

#include "i18n.h"
#include "kit/date_picker.h"
#include "shell/dashboard/dashboard.h"
#include "shell/dashboard/dates.h"
#include "view_failure.h"

using namespace dashboard;

namespace {

// The end pair comes before the start pair, so an item with only a start passes {} twice first. An
// absent field is nullopt, not empty text. The title and project name are in mixed case, and the
// search test needs that: its lower-case queries find them only if matches_search ignores case.
Item item(std::optional<std::string> end_date, std::optional<std::string> end_time = {},
          std::optional<std::string> start_date = {}, std::optional<std::string> start_time = {}) {
    Item i;
    i.id = "t";
    i.title = "Write the Notes";
    i.end_date = std::move(end_date);
    i.end_time = std::move(end_time);
    i.start_date = std::move(start_date);
    i.start_time = std::move(start_time);
    i.project.name = "Alpha Project";
    return i;
}

// Tests that compare translated text construct this before anything else. There is no destructor,
// so the locale stays "en" after the test ends; a test that needs another language has to set it
// itself or pass the language as an argument.
struct English {
    English() { i18n::set_current_locale("en"); }
};

}  // namespace

TEST(DashboardRules, DueGroups) {
    // All three days lie in the same Monday-to-Sunday week. Sunday the 20th is therefore the last
    // date that can be Week, and Monday the 21st is Later from each of them, even from Sunday the
    // 20th, when it is only one day ahead.
    const QDate wednesday(2026, 12, 16), sunday(2026, 12, 20), monday(2026, 12, 14);
    struct Case {
        QDate today;
        std::optional<std::string> end, start;
        DueGroup group;
    };
    // Text that is not a year-month-day date and a day that does not exist, 30 February, both end
    // in None, the same group as an item with no dates. Neither is an error the caller has to
    // handle.
    const Case cases[] = {
        {wednesday, "2026-12-15", {}, DueGroup::Overdue},
        {wednesday, "2026-12-16", {}, DueGroup::Today},
        {wednesday, "2026-12-16T23:59:00+03:00", {}, DueGroup::Today},  // a full time stamp: its date
        {wednesday, {}, "2026-12-20", DueGroup::Week},                   // start date when no end
        {wednesday, "2026-12-21", "2026-12-10", DueGroup::Later},        // the end date wins
        {sunday, "2026-12-21", {}, DueGroup::Later},                     // on a Sunday every future date is later
        {monday, "2026-12-20", {}, DueGroup::Week},
        {monday, "2026-12-21", {}, DueGroup::Later},
        {wednesday, "16.12.2026", {}, DueGroup::None},
        {wednesday, "2026-02-30", {}, DueGroup::None},
        {wednesday, {}, {}, DueGroup::None},
    };
    // The end time is left out because the group depends on dates here. The two dates are printed
    // on failure, with "-" for a missing one, since the rows have no names.
    for (const auto& c : cases) {
        EXPECT_EQ(due_group(item(c.end, {}, c.start), c.today), c.group) << c.end.value_or("-") << " " << c.start.value_or("-");
    }
}

TEST(DashboardRules, ParseDayCutsOnlyAtACharacterBoundary) {
    // Ten bytes are read and what follows is ignored, which is how a full time stamp gives its
    // date. Shorter text is refused: nine characters in "2026-03-0" and eight in the unpadded
    // "2026-3-5".
    EXPECT_EQ(parse_day("2026-03-05"), QDate(2026, 3, 5));
    EXPECT_EQ(parse_day("2026-03-05 anything"), QDate(2026, 3, 5));
    EXPECT_EQ(parse_day("2026-03-0"), std::nullopt);
    EXPECT_EQ(parse_day("2026-3-5"), std::nullopt);
    EXPECT_EQ(parse_day("2026-03-05\x80"), std::nullopt);  // the eleventh byte continues a character
}

// The week strip's "%a" names: Russian in a Russian interface, the calendar's own column heads;
// English in any other language.
TEST(DashboardRules, WeekdayNamesFollowTheLanguage) {
    // Starting on a Monday lets the loop index serve as the index into both name lists.
    const QDate monday(2026, 12, 14);
    const QStringList russian{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    const QStringList english{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int i = 0; i < 7; ++i) {
        const QDate day = monday.addDays(i);
        EXPECT_EQ(dashboard::weekday_abbreviation(day, "ru"), russian[i]);
        EXPECT_EQ(dashboard::weekday_abbreviation(day, "ru_RU"), russian[i]);
        // The kit numbers weekdays from 1 for Monday, hence i + 1. Comparing with the kit's own
        // function, and not only with the list above, makes this test fail if the week strip and
        // the calendar drift apart.
        EXPECT_EQ(dashboard::weekday_abbreviation(day, "ru"), kit::weekday_short_name("ru", i + 1));
        EXPECT_EQ(dashboard::weekday_abbreviation(day, "en"), english[i]);
        // A lone "r" must not pass for Russian, although "ru_RU" above must. A prefix check that
        // accepts text shorter than two letters would break this line.
        EXPECT_EQ(dashboard::weekday_abbreviation(day, "r"), english[i]);
    }
    // An invalid date gives empty text, so a caller can show the result without checking the date
    // first.
    EXPECT_TRUE(dashboard::weekday_abbreviation(QDate(), "ru").isEmpty());
}

TEST(DashboardRules, DueLabels) {
    English english;
    const QDate today(2026, 12, 16);
    struct Case {
        Item item;
        const char* text;
    };
    // On the current day the date is dropped and only the time is shown, cut to hours and minutes:
    // 18:30:15 becomes "by 18:30". On other days the date leads and the time follows a comma. A
    // label built from the start date gets "from". A time that is not two digits, colon, two
    // digits is ignored, so "7:45" leaves plain "Today", and an unreadable date gives an empty
    // label.
    const Case cases[] = {
        {item("2026-12-16"), "Today"},
        {item("2026-12-16", "18:30:15"), "by 18:30"},
        {item({}, {}, "2026-12-16", "09:05"), "from 09:05"},
        {item("2026-03-05"), "Mar 5"},
        {item({}, {}, "2026-03-05"), "from Mar 5"},
        {item("2026-03-05", "07:45"), "Mar 5, 07:45"},
        {item({}, {}, "2026-03-05", "07:45"), "from Mar 5, 07:45"},
        {item("2026-12-16", "7:45"), "Today"},  // not a time of day
        {item("bad"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(due_label(c.item, today, "en").toStdString(), c.text);
    // The region is ignored whether it is joined by a hyphen, as here, or by an underscore, as in
    // the weekday test. The short Russian month is a clipped form, while the long date needs the
    // genitive "марта", so one cannot be cut from the other's table without care.
    EXPECT_EQ(short_date(QDate(2026, 3, 5), "ru-RU").toStdString(), "5 мар");
    EXPECT_EQ(long_date(QDate(2026, 3, 5), "ru").toStdString(), "четверг, 5 марта");
    EXPECT_EQ(long_date(QDate(2026, 3, 5), "en").toStdString(), "Thursday, March 5");
    EXPECT_EQ(long_date(QDate(2026, 3, 5), "r").toStdString(), "Thursday, March 5");
}

TEST(DashboardRules, TimeAgoAndDayHeadingsEastOfUtc) {
    English english;
    // A fixed offset of 10800 seconds needs no time zone database and has no transitions, so the
    // expected texts hold on every machine.
    const QTimeZone plus3(3 * 3600);
    const auto now = sdk::Instant::from_utc(2026, 12, 16, 12, 0, 0);
    struct Case {
        std::int64_t seconds_ago;
        const char* text;
    };
    // The rows sit on both sides of the unit changes: 59 s is below a minute and 60 s reaches it,
    // while 3599 / 60 is cut to 59 minutes, not rounded to an hour. A moment 30 s ahead of now
    // reads "just now" instead of a negative time.
    for (const auto& c : {Case{-30, "just now"}, Case{59, "just now"}, Case{60, "1 minute ago"}, Case{3599, "59 minutes ago"},
                          Case{7200, "2 hours ago"}, Case{86400, "1 day ago"}, Case{29 * 86400, "29 days ago"}}) {
        const auto then = sdk::Instant::from_unix(now.unix_seconds() - c.seconds_ago);
        EXPECT_EQ(time_ago(then, now, plus3).toStdString(), c.text) << c.seconds_ago;
    }
    // The elapsed time is the exact difference cut towards zero, not the difference of two
    // whole seconds: 59.2 s is still "just now" although the whole seconds differ by 60.
    struct Fine {
        std::int64_t then_ms;  // before now; may be negative (then lies ahead)
        std::int64_t now_ms;
        const char* text;
    };
    // Each pair differs by a fraction that decides the unit. For example, 3,600,400 - 500 is
    // 3599.9 s, still 59 minutes, while 3,600,400 - 400 is exactly 3600 s and so 1 hour. The last
    // row puts then half a second ahead of now.
    for (const auto& c : {Fine{900, 60'100, "just now"}, Fine{100, 60'100, "1 minute ago"},
                          Fine{999, 60'000, "just now"}, Fine{0, 60'000, "1 minute ago"},
                          Fine{500, 3'600'400, "59 minutes ago"}, Fine{400, 3'600'400, "1 hour ago"},
                          Fine{1, 86'400'000, "23 hours ago"}, Fine{0, 86'400'000, "1 day ago"},
                          Fine{700, 200, "just now"}}) {
        const auto base = now.unix_seconds();
        // Milliseconds are split into whole seconds and nanoseconds: 60'100 gives 60 s and 100 ×
        // 1'000'000 ns. The values in the rows are zero or more, so the remainder is never
        // negative.
        const auto then = sdk::Instant::from_unix(base + c.then_ms / 1000, (c.then_ms % 1000) * 1'000'000);
        const auto at = sdk::Instant::from_unix(base + c.now_ms / 1000, (c.now_ms % 1000) * 1'000'000);
        EXPECT_EQ(time_ago(then, at, plus3).toStdString(), c.text) << c.then_ms << " " << c.now_ms;
    }
    // 23:30 UTC is already the next day at UTC+3.
    const auto late = sdk::Instant::from_utc(2026, 10, 1, 23, 30, 0);
    // This moment is about 75 days before now, past the range of relative texts (29 days above is
    // still relative), so the date itself is printed, and in the given zone.
    EXPECT_EQ(time_ago(late, now, plus3).toStdString(), "02.10.2026");
    EXPECT_EQ(local_date(late, plus3), QDate(2026, 10, 2));
}

// The cached offsets give the zone's own date on both sides of its transitions, walking
// backwards (as the feed runs) and forwards, and right at a transition.
TEST(DashboardRules, LocalDatesAcrossTransitions) {
    // The set mixes a whole-hour zone with summer time, a zone west of UTC with a half-hour offset
    // and summer time, a fixed offset of -9:30 and UTC, which has no transitions at all. The cache
    // has to work in a zone without any change as well.
    for (const QTimeZone& zone : {QTimeZone("Europe/Berlin"), QTimeZone("America/St_Johns"), QTimeZone(-(9 * 3600 + 1800)),
                                  QTimeZone::utc()}) {
        // The named zones come from the system's time zone data. Without them the comparisons
        // below would mean nothing, so the test stops here.
        ASSERT_TRUE(zone.isValid());
        std::vector<std::int64_t> instants;
        // Every 20 minutes over two days around the spring and the autumn change of 2026.
        for (const auto& [y, m, d] : {std::tuple{2026, 3, 28}, std::tuple{2026, 10, 24}, std::tuple{2026, 10, 31}}) {
            const auto start = sdk::Instant::from_utc(y, m, d, 0, 0, 0).unix_seconds();
            // Each start date adds 3 × 86400 / 1200 = 216 instants, enough to cross local midnight
            // several times near a change of offset.
            for (std::int64_t t = start; t < start + 3 * 86400; t += 1200) instants.push_back(t);
        }
        // The zone's own list adds changes that the fixed windows miss, such as the one in St
        // John's in early March.
        for (const auto& t : zone.transitions(QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                              QDateTime(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc()))) {
            const auto at = t.atUtc.toSecsSinceEpoch();
            // The second before a change still has the old offset and the change itself already
            // has the new one, so an off-by-one in the cached range shows up here.
            instants.insert(instants.end(), {at - 1, at, at + 1});
        }
        for (bool backwards : {true, false}) {
            std::vector<std::int64_t> walk = instants;
            // The transitions were appended after the windows, so the list is out of order until
            // it is sorted. An instant may occur twice, since a change can fall on the 20-minute
            // grid; asking for it again must give the same date.
            std::sort(walk.begin(), walk.end());
            if (backwards) std::reverse(walk.begin(), walk.end());
            // One object serves the whole walk so that offsets kept from earlier instants are
            // really reused. A new one for each direction keeps the forward walk from profiting
            // from what the backward walk has cached.
            LocalDates dates(zone);
            for (const auto t : walk) {
                // Qt's own conversion, done afresh for each instant, is the reference that the
                // cached result must equal.
                ASSERT_EQ(dates(sdk::Instant::from_unix(t)), QDateTime::fromSecsSinceEpoch(t, zone).date())
                    << zone.id().toStdString() << " at " << t << (backwards ? " backwards" : " forwards");
            }
        }
    }
}

TEST(DashboardRules, SearchQueryTrimsAndLowers) {
    // The no-break space is trimmed like an ordinary one, and the Cyrillic line below shows that
    // lowering must go beyond ASCII. A query of spaces alone becomes empty.
    EXPECT_EQ(search_query("  \u00A0Alpha  "), "alpha");
    EXPECT_EQ(search_query("   "), "");
    EXPECT_EQ(search_query("ПРОЕКТ"), "проект");
    // The query is passed already lowered, as search_query returns it.
    EXPECT_TRUE(matches_search("alpha", item("2026-01-01")));      // the project's name
    EXPECT_TRUE(matches_search("notes", item("2026-01-01")));      // the title
    EXPECT_FALSE(matches_search("beta", item("2026-01-01")));
}

TEST(DashboardRules, HeaderSentence) {
    English english;
    // Flattens the summary into one string: each piece stands in brackets and a piece with the
    // "danger" tone ends in "!", so one comparison covers texts, order and tone. A nullopt in
    // run_tasks makes an agent run without a task.
    auto sentence = [](std::int64_t overdue, std::int64_t today, std::vector<std::optional<std::string>> run_tasks) {
        sdk::DashboardGetResult data;
        data.my_tasks.counts.overdue = overdue;
        data.my_tasks.counts.today = today;
        for (auto& task : run_tasks) {
            sdk::DashboardGetResultAgentRun run;
            if (task) run.task = sdk::DashboardGetResultAgentRunTask{*task, "T"};
            data.agent_runs.push_back(run);
        }
        std::string out;
        for (const auto& piece : summary(data)) out += "[" + piece.text.toStdString() + (piece.tone == "danger" ? "!" : "") + "]";
        return out;
    };
    EXPECT_EQ(sentence(3, 0, {}), "[You have][3 overdue tasks!]");
    EXPECT_EQ(sentence(0, 1, {}), "[Today you have][1 task due today]");
    // Three runs give "1 task": two share the task "a", which counts once, and the run without a
    // task is not counted.
    EXPECT_EQ(sentence(1, 2, {"a", "a", std::nullopt}),
              "[You have][1 overdue task!][and][2 tasks due today][Agents are working on 1 task.]");
    EXPECT_EQ(sentence(0, 0, {"a"}), "[Nothing is on fire — a good time to plan the week.][Agents are working on 1 task.]");
    // Negative counts are treated like zero, so no "-2 overdue tasks" can reach the header.
    EXPECT_EQ(sentence(-2, -1, {}), "[Nothing is on fire — a good time to plan the week.]");
}

TEST(DashboardRules, ProjectSelections) {
    English english;
    auto project = [](std::string id, std::string name, std::optional<std::int64_t> updated) {
        sdk::Project p;
        p.id = id;
        p.slug = id;
        p.name = std::move(name);
        if (updated) p.updated_at = sdk::Instant::from_unix(*updated);
        return p;
    };
    std::vector<sdk::Project> list{project("a", "Alpha", std::nullopt), project("b", "Beta", 10), project("c", "Gamma", 20),
                                   project("d", "Delta", 10)};
    // The newest update comes first: c at 20, then b and d, both at 10, in the order they had, and
    // last a, which has no update time. An unstable sort could swap b and d.
    sort_by_update(list);
    std::string order;
    for (const auto& p : list) order += p.id;
    EXPECT_EQ(order, "cbda");
    EXPECT_EQ(matching_projects(list, "ta").size(), 2u);  // Beta, Delta
    EXPECT_EQ(matching_projects(list, "").size(), 4u);

    sdk::Project columns = project("x", "X", std::nullopt);
    // A project whose column list is absent is treated as one with no columns.
    EXPECT_TRUE(columns_with_tasks(columns).empty());
    columns.columns = std::vector<sdk::Column>(3);
    (*columns.columns)[0].tasks_count = 0;
    (*columns.columns)[2].tasks_count = 4;
    // Of the three columns only the last has tasks. The first has an explicit zero and the middle
    // one keeps its default count; both are left out.
    ASSERT_EQ(columns_with_tasks(columns).size(), 1u);

    sdk::DashboardGetResult data;
    // The first number is shown as my tasks and the second as the overdue ones. With no tasks of
    // mine the second number is not shown: {0, 3} reads "None of mine".
    data.my_tasks.projects["a"] = {1, 2};
    data.my_tasks.projects["b"] = {0, 3};
    data.my_tasks.projects["c"] = {5, 0};
    bool overdue = false;
    EXPECT_EQ(counts_text(&data, "a", &overdue).toStdString(), "1 task of mine \u00B7 2 overdue");
    EXPECT_TRUE(overdue);
    EXPECT_EQ(counts_text(&data, "b", &overdue).toStdString(), "None of mine");
    EXPECT_EQ(counts_text(&data, "c", &overdue).toStdString(), "5 tasks of mine");
    // The flag was left true by project "a", so this passes only because counts_text also writes
    // false. Callers can reuse one variable without clearing it.
    EXPECT_FALSE(overdue);
    EXPECT_EQ(counts_text(&data, "zzz", &overdue).toStdString(), "None of mine");
    // Data that has not arrived, passed as a null pointer, reads the same as a project without an
    // entry.
    EXPECT_EQ(counts_text(nullptr, "a", &overdue).toStdString(), "None of mine");
}

TEST(DashboardRules, ActorFilterAndBars) {
    std::vector<sdk::ActivityEvent> events(3);
    events[1].actor.emplace();
    events[2].actor.emplace();
    events[2].actor->is_agent = true;
    EXPECT_EQ(events_by_actor(events, ActorFilter::All).size(), 3u);
    EXPECT_EQ(events_by_actor(events, ActorFilter::People).size(), 2u);  // no actor counts as a person
    EXPECT_EQ(events_by_actor(events, ActorFilter::Agents).size(), 1u);
    // Up to four events the height is 2 + 4 × count, so 3 gives 14 and 4 gives 18. It stays at 18
    // above that and at 2 for zero or less, so an empty day still has a visible bar.
    for (auto [count, height] : {std::pair{-3, 2}, {0, 2}, {1, 6}, {3, 14}, {4, 18}, {100, 18}})
        EXPECT_EQ(day_bar_height(count), height) << count;
}

TEST(DashboardRules, FailureKinds) {
    using Failure = kit::LoadState::Failure;
    // Only a failed connection counts as Offline. A reply that arrived but could not be decoded is
    // put down to the server, like the statuses 500 and 502.
    EXPECT_EQ(view_failure::failure_kind(sdk::Error::connection("refused")), Failure::Offline);
    EXPECT_EQ(view_failure::failure_kind(sdk::Error::api(404, {})), Failure::Lost);
    EXPECT_EQ(view_failure::failure_kind(sdk::Error::api(403, {})), Failure::Forbidden);
    EXPECT_EQ(view_failure::failure_kind(sdk::Error::api(500, {})), Failure::Server);
    EXPECT_EQ(view_failure::failure_kind(sdk::Error::api(502, {})), Failure::Server);
    EXPECT_EQ(view_failure::failure_kind(sdk::Error::decode("x")), Failure::Server);
}

TEST(DashboardRules, RunLines) {
    English english;
    const auto now = sdk::Instant::from_utc(2026, 12, 16, 12, 0, 0);
    struct Case {
        const char* name;
        const char* status;
        std::optional<std::string> step;
        // The start is kept as text, so it may hold something that is not a time.
        std::optional<std::string> started_at;
        std::optional<std::string> username;
        std::string label, shown_step, elapsed;
    };
    // Elapsed time is minutes and seconds with no hours: from 10:57:55 to 12:00:00 is 3725 s,
    // which is 62 × 60 + 5, so "62:05". A start in the future is held at "0:00" and an unreadable
    // one gives no time. The queued and finished rows show none even with a valid start. Only the
    // queued row without a step gets the "starting…" text.
    const Case cases[] = {
        {"running_with_step", "running", "Reading the code", "2026-12-16T11:59:53Z", "coder", "@coder", "Reading the code", "0:07"},
        {"running_without_step", "running", std::nullopt, "2026-12-16T10:57:55Z", "coder", "@coder", "", "62:05"},
        {"hours_stay_minutes", "running", std::nullopt, "2026-12-16T10:44:30Z", std::nullopt, "Coder", "", "75:30"},
        {"started_in_the_future", "running", std::nullopt, "2026-12-16T12:05:00Z", "coder", "@coder", "", "0:00"},
        {"start_not_a_time", "running", "Testing", "yesterday", "coder", "@coder", "Testing", ""},
        {"queued_without_step", "queued", std::nullopt, "2026-12-16T11:00:00Z", "coder", "@coder", "starting…", ""},
        {"finished_with_step", "succeeded", "Done", "2026-12-16T11:00:00Z", std::nullopt, "Coder", "Done", ""},
    };
    for (const auto& c : cases) {
        sdk::DashboardGetResultAgentRun run;
        run.status = c.status;
        run.step = c.step;
        run.started_at = c.started_at;
        run.agent.id = "bot";
        run.agent.email = "bot@x";
        // The display name is the fallback when there is no username; the id and email set above
        // must not appear as the label.
        run.agent.display_name = "Coder";
        run.agent.username = c.username;
        const auto line = run_line(run, now);
        EXPECT_EQ(line.label.toStdString(), c.label) << c.name;
        EXPECT_EQ(line.step.toStdString(), c.shown_step) << c.name;
        EXPECT_EQ(line.elapsed.toStdString(), c.elapsed) << c.name;
    }
}
