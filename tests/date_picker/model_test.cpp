// The calendar state without a window: the six-week grid, month navigation, the keyboard
// cursor against disabled days, the replaceable rule and the limits, the names, and the words a
// key hint shows for a binding.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "kit/date_picker.h"
#include "kit/key_hint.h"

using kit::DatePicker;

namespace {

// QDate accepts an impossible combination without complaint and becomes invalid, so the arguments
// must name a real day.
QDate d(int year, int month, int day) { return QDate(year, month, day); }

// The day is looked up among the cells shown now, so it must lie on the current grid. A missing
// day fails through EXPECT because gtest's ASSERT macros cannot be used in a function that returns
// a value.
QVariant role_at(const DatePicker& picker, QDate day, DatePicker::Role role) {
    const int cell = picker.cell_of(day);
    EXPECT_GE(cell, 0) << day.toString(Qt::ISODate).toStdString();
    return picker.data(picker.index(cell), role);
}

// Reads the flag through the model role, as a view would, so it also needs the day to be on the
// shown grid.
bool disabled(const DatePicker& picker, QDate day) { return role_at(picker, day, DatePicker::DisabledRole).toBool(); }

// The dataChanged signals that named a role (an empty role list names all of them).
int changes_naming(const QSignalSpy& spy, int role) {
    int n = 0;
    for (const auto& args : spy) {
        // dataChanged carries the first index, the last index and then the roles, so the role list
        // is argument 2.
        const auto roles = args.at(2).value<QList<int>>();
        n += roles.isEmpty() || roles.contains(role);
    }
    return n;
}

// month has to be the first of its month, because its own cell number is compared with
// leading_outside. That number is the weekday of the first minus one: 1 October 2023 is a Sunday,
// weekday 7, which gives 6.
struct GridCase {
    const char* name;
    QDate month;
    QDate first_cell;
    int leading_outside;  // cells before the first of the month
    int days_in_month;
};

// Holds no state of its own; it only ties the cases to the test, and each case builds a fresh
// picker.
class Grid : public testing::TestWithParam<GridCase> {};

TEST_P(Grid, SixWeeksFromTheMondayOnOrBeforeTheFirst) {
    const auto& c = GetParam();
    DatePicker picker(c.month, nullptr);
    // Stops the test here on a wrong size, since the loop below indexes all 42 cells.
    ASSERT_EQ(picker.rowCount(), 42);
    EXPECT_EQ(picker.day_at(0), c.first_cell);
    EXPECT_EQ(picker.day_at(0).dayOfWeek(), 1);
    EXPECT_EQ(picker.cell_of(c.month), c.leading_outside);
    // Every expected day is counted from the first cell, so a gap or a repeated day shows at once.
    // For February 2024 the first three cells are January, cells 3 to 31 are the 29 days of the
    // month, and cell 32 is 1 March, outside again.
    for (int cell = 0; cell < 42; ++cell) {
        const QModelIndex index = picker.index(cell);
        const QDate day = c.first_cell.addDays(cell);
        ASSERT_EQ(picker.day_at(cell), day) << cell;
        EXPECT_EQ(picker.data(index, DatePicker::DateRole).toString(), day.toString(Qt::ISODate)) << cell;
        EXPECT_EQ(picker.data(index, DatePicker::DayRole).toInt(), day.day()) << cell;
        const bool inside = cell >= c.leading_outside && cell < c.leading_outside + c.days_in_month;
        EXPECT_EQ(picker.data(index, DatePicker::OutsideRole).toBool(), !inside) << cell;
    }
    // One step past either end: cell 42 has no day, and the days just before and just after the
    // grid have no cell.
    EXPECT_FALSE(picker.day_at(42).isValid());
    EXPECT_EQ(picker.cell_of(c.first_cell.addDays(42)), -1);
    EXPECT_EQ(picker.cell_of(c.first_cell.addDays(-1)), -1);
}

// The first of January 2026 is a Thursday, so three December days lead and eight February days
// trail the 31 inside. gtest builds test names from the lambda's result, so the names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Months, Grid, testing::Values(
    GridCase{"starts_on_monday", d(2024, 7, 1), d(2024, 7, 1), 0, 31},
    GridCase{"starts_on_sunday", d(2023, 10, 1), d(2023, 9, 25), 6, 31},
    GridCase{"leap_february", d(2024, 2, 1), d(2024, 1, 29), 3, 29},
    // Four whole weeks: two weeks of March still fill the six rows.
    GridCase{"february_of_four_weeks", d(2021, 2, 1), d(2021, 2, 1), 0, 28},
    GridCase{"across_the_year", d(2026, 1, 1), d(2025, 12, 29), 3, 31}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatePickerModel, PassesTheModelTester) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    // The tester listens to the model's signals and checks the model contract as each change
    // happens, so it has to be attached before the changes below. In Fatal mode a violation aborts
    // the run.
    QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.show_next_month();
    picker.set_disabled_rule([](QDate day) { return day.day() == 3; });
    // The pick must succeed for the tester to see a selection change; the rule above closes only
    // the 3rd of a month.
    ASSERT_TRUE(picker.pick(d(2027, 1, 20)));
    picker.set_today(d(2027, 1, 21));
    EXPECT_EQ(picker.rowCount(), 42);
}

TEST(DatePickerModel, TodaySelectionAndCursorRoles) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    EXPECT_TRUE(role_at(picker, d(2026, 12, 16), DatePicker::TodayRole).toBool());
    EXPECT_FALSE(role_at(picker, d(2026, 12, 17), DatePicker::TodayRole).toBool());
    EXPECT_TRUE(role_at(picker, d(2026, 12, 16), DatePicker::CursorRole).toBool());
    // The date given to the constructor sets today and the cursor but selects nothing.
    EXPECT_FALSE(picker.selected());
    picker.set_selected(d(2026, 12, 24));
    EXPECT_TRUE(role_at(picker, d(2026, 12, 24), DatePicker::SelectedRole).toBool());
    EXPECT_FALSE(role_at(picker, d(2026, 12, 16), DatePicker::SelectedRole).toBool());
}

TEST(DatePickerModel, MonthNavigationCrossesYearsAndKeepsTheCursorInTheMonth) {
    DatePicker picker(d(2026, 12, 31), nullptr);
    QSignalSpy month(&picker, &DatePicker::month_changed);
    picker.show_next_month();
    EXPECT_EQ(picker.shown_month(), d(2027, 1, 1));
    EXPECT_EQ(picker.heading(), "January 2027");
    // The day number is carried over where the new month has it: 31 December becomes 31 January.
    EXPECT_EQ(picker.cursor(), d(2027, 1, 31));
    picker.show_next_month();
    EXPECT_EQ(picker.shown_month(), d(2027, 2, 1));
    EXPECT_EQ(picker.cursor(), d(2027, 2, 28));  // no 31st: the month's last day
    picker.show_previous_month();
    picker.show_previous_month();
    picker.show_previous_month();
    EXPECT_EQ(picker.shown_month(), d(2026, 11, 1));
    EXPECT_EQ(picker.heading(), "November 2026");
    // Two steps forward and three back, with one signal for each.
    EXPECT_EQ(month.count(), 5);
    // The grid follows: the first cell of November 2026 is Monday 26 October.
    EXPECT_EQ(picker.day_at(0), d(2026, 10, 26));
}

// from is handed to the picker as today, which is also where the cursor starts; key is pressed
// without modifiers.
struct KeyCase {
    const char* name;
    QDate from;
    int key;
    QDate to;
};

class KeyMoves : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyMoves, MoveTheCursorAndShowItsMonth) {
    const auto& c = GetParam();
    DatePicker picker(c.from, nullptr);
    // True means the picker took the key, so its owner should not handle it as well.
    ASSERT_TRUE(picker.handle_key(c.key));
    EXPECT_EQ(picker.cursor(), c.to);
    EXPECT_EQ(picker.shown_month(), QDate(c.to.year(), c.to.month(), 1));
    // Reading the role also proves that the target is on the grid, which for a move across a month
    // edge depends on the month having turned.
    EXPECT_TRUE(role_at(picker, c.to, DatePicker::CursorRole).toBool());
    EXPECT_FALSE(picker.selected());  // moving is not picking
}

// Arrows move by a day or a week, so 3 December less seven days is 26 November. Page keys keep the
// day number unless the month is too short: 31 March goes to 29 February in 2024. Home and End
// stay within the Monday to Sunday week even when it spans two months, so Wednesday 2 December
// goes back to 30 November.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMoves, testing::Values(
    KeyCase{"left_into_the_previous_year", d(2027, 1, 1), Qt::Key_Left, d(2026, 12, 31)},
    KeyCase{"right_into_the_next_month", d(2024, 2, 29), Qt::Key_Right, d(2024, 3, 1)},
    KeyCase{"up_a_week", d(2026, 12, 3), Qt::Key_Up, d(2026, 11, 26)},
    KeyCase{"down_a_week_into_the_next_year", d(2026, 12, 28), Qt::Key_Down, d(2027, 1, 4)},
    KeyCase{"page_up_keeps_the_day", d(2026, 12, 16), Qt::Key_PageUp, d(2026, 11, 16)},
    KeyCase{"page_up_to_a_shorter_month", d(2024, 3, 31), Qt::Key_PageUp, d(2024, 2, 29)},
    KeyCase{"page_down_into_the_next_year", d(2026, 12, 16), Qt::Key_PageDown, d(2027, 1, 16)},
    KeyCase{"home_to_monday", d(2026, 12, 20), Qt::Key_Home, d(2026, 12, 14)},
    KeyCase{"home_across_the_month", d(2026, 12, 2), Qt::Key_Home, d(2026, 11, 30)},
    KeyCase{"end_to_sunday", d(2026, 12, 16), Qt::Key_End, d(2026, 12, 20)},
    KeyCase{"end_on_sunday_stays", d(2026, 12, 20), Qt::Key_End, d(2026, 12, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatePickerKeys, RefuseDisabledDaysWithoutSkippingOverThem) {
    DatePicker picker(d(2026, 12, 18), nullptr);  // a Friday
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, so 6 and above is the weekend.
    picker.set_disabled_rule([](QDate day) { return day.dayOfWeek() >= 6; });
    QSignalSpy picked(&picker, &DatePicker::picked);

    // A refused move still returns true: the key belongs to the picker even when the cursor stays
    // put.
    EXPECT_TRUE(picker.handle_key(Qt::Key_Right));  // Saturday: refused, not on to Monday
    EXPECT_EQ(picker.cursor(), d(2026, 12, 18));
    // End aims at Sunday the 20th and does not settle for the last open day of the week.
    EXPECT_TRUE(picker.handle_key(Qt::Key_End));    // Sunday: refused
    EXPECT_EQ(picker.cursor(), d(2026, 12, 18));
    EXPECT_TRUE(picker.handle_key(Qt::Key_Down));   // Friday 25th is open
    EXPECT_EQ(picker.cursor(), d(2026, 12, 25));
    EXPECT_TRUE(picker.handle_key(Qt::Key_PageDown));  // Monday 25 January
    EXPECT_EQ(picker.cursor(), d(2027, 1, 25));
    EXPECT_TRUE(picker.handle_key(Qt::Key_PageDown));  // Thursday 25 February: moves
    EXPECT_EQ(picker.cursor(), d(2027, 2, 25));
    EXPECT_TRUE(picker.handle_key(Qt::Key_Home));
    EXPECT_EQ(picker.cursor(), d(2027, 2, 22));
    // The cursor has moved four times by now, and none of those moves counts as a pick.
    EXPECT_EQ(picked.count(), 0);

    // Return picks the day under the cursor, so the signal and the selection both carry the Monday
    // that Home reached.
    EXPECT_TRUE(picker.handle_key(Qt::Key_Return));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), d(2027, 2, 22));
    EXPECT_EQ(picker.selected(), d(2027, 2, 22));
}

TEST(DatePickerKeys, EnterOnADisabledCursorPicksNothing) {
    DatePicker picker(d(2026, 12, 19), nullptr);  // today, a Saturday, becomes disabled
    // Setting a rule does not push the cursor off a day it closes, so a cursor can rest on a
    // disabled day.
    picker.set_disabled_rule([](QDate day) { return day.dayOfWeek() >= 6; });
    QSignalSpy picked(&picker, &DatePicker::picked);
    // Qt has separate codes for the keypad's Enter and the main Return key, and the picker takes
    // both. The key counts as handled although nothing is picked.
    EXPECT_TRUE(picker.handle_key(Qt::Key_Enter));
    EXPECT_EQ(picked.count(), 0);
    EXPECT_FALSE(picker.selected());
    // The rule is applied to the day a move goes to, not to the one it leaves; otherwise the
    // cursor would be stuck here.
    EXPECT_TRUE(picker.handle_key(Qt::Key_Left));  // out of the disabled day is fine
    EXPECT_EQ(picker.cursor(), d(2026, 12, 18));
}

// False leaves the key to whoever handles it next. Left moves the cursor on its own, but with
// Control held it is not the picker's key.
TEST(DatePickerKeys, LeavesOtherKeysAndShortcutsAlone) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    EXPECT_FALSE(picker.handle_key(Qt::Key_A));
    EXPECT_FALSE(picker.handle_key(Qt::Key_Escape));
    EXPECT_FALSE(picker.handle_key(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(picker.cursor(), d(2026, 12, 16));
}

TEST(DatePickerPick, SelectsEmitsAndShowsTheMonthOfAnOutsideDay) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    QSignalSpy picked(&picker, &DatePicker::picked);
    QSignalSpy picked_text(&picker, &DatePicker::picked_text);
    QSignalSpy selection(&picker, &DatePicker::selection_changed);
    // The December 2026 grid runs from Monday 30 November to 10 January, which puts 2 January at
    // cell 33. The number is valid only until the pick turns the month.
    const int cell = picker.cell_of(d(2027, 1, 2));  // the grid's last row
    ASSERT_GE(cell, 0);
    ASSERT_TRUE(picker.pick_cell(cell));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), d(2027, 1, 2));
    ASSERT_EQ(picked_text.count(), 1);
    // The same pick is also reported as ISO text, once for each picked signal.
    EXPECT_EQ(picked_text.at(0).at(0).toString(), "2027-01-02");
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(picker.shown_month(), d(2027, 1, 1));
    EXPECT_EQ(picker.cursor(), d(2027, 1, 2));
    // Picking the selected day again is reported again: the owner may have moved on.
    ASSERT_TRUE(picker.pick(d(2027, 1, 2)));
    EXPECT_EQ(picked.count(), 2);
    // The selection did not change the second time, so only the pick signals repeat.
    EXPECT_EQ(selection.count(), 1);
}

TEST(DatePickerPick, SelectionFromTheOwnerIsNoPick) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    // Closes every day, so whatever gets selected below has come past the rule.
    picker.set_disabled_rule([](QDate) { return true; });
    QSignalSpy picked(&picker, &DatePicker::picked);
    picker.set_selected(d(2025, 3, 9));  // disabled, yet the owner may show it
    EXPECT_EQ(picker.selected(), d(2025, 3, 9));
    EXPECT_EQ(picker.shown_month(), d(2025, 3, 1));
    picker.set_selected(std::nullopt);
    EXPECT_FALSE(picker.selected());
    EXPECT_EQ(picker.shown_month(), d(2025, 3, 1));  // clearing keeps the month
    EXPECT_EQ(picked.count(), 0);
    // A pick, unlike set_selected, obeys the rule: it returns false, emits nothing and leaves the
    // selection empty.
    EXPECT_FALSE(picker.pick(d(2025, 3, 10)));
    EXPECT_EQ(picked.count(), 0);
    EXPECT_FALSE(picker.selected());
}

TEST(DatePickerRule, ReplacedAtRuntimeTheGridFollows) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    // Without a rule or limits, each day on the grid is open, including those of the neighbouring
    // months.
    for (int cell = 0; cell < 42; ++cell) { EXPECT_FALSE(picker.is_disabled(picker.day_at(cell))) << cell; }

    QSignalSpy changed(&picker, &QAbstractItemModel::dataChanged);
    QDate start = d(2026, 12, 10);
    picker.set_disabled_rule([start](QDate day) { return day < start; });  // editing the end
    // Replacing the rule announces the disabled role in exactly one signal. The spy is never
    // cleared, so the count after the second rule is 2.
    EXPECT_EQ(changes_naming(changed, DatePicker::DisabledRole), 1);
    EXPECT_TRUE(disabled(picker, d(2026, 12, 9)));
    EXPECT_FALSE(disabled(picker, d(2026, 12, 10)));
    // The grid and pick() have to agree, or a day drawn as closed could still be chosen.
    EXPECT_FALSE(picker.pick(d(2026, 12, 9)));

    const QDate end = d(2026, 12, 20);
    picker.set_disabled_rule([end](QDate day) { return day > end; });  // now editing the start
    EXPECT_EQ(changes_naming(changed, DatePicker::DisabledRole), 2);
    // The 9th was closed by the first rule and is open now, so a new rule takes the place of the
    // old one and is not added to it.
    EXPECT_FALSE(disabled(picker, d(2026, 12, 9)));
    EXPECT_TRUE(disabled(picker, d(2026, 12, 21)));
    EXPECT_TRUE(picker.pick(d(2026, 12, 9)));

    // An empty rule removes the restriction altogether.
    picker.set_disabled_rule({});
    EXPECT_FALSE(disabled(picker, d(2026, 12, 21)));
    EXPECT_TRUE(picker.pick(d(2026, 12, 21)));
}

TEST(DatePickerLimits, DisableDaysOutsideAndStopTheMonthButtons) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    // Limits are set as ISO text through the Qt property, while the getters return them as dates.
    picker.setProperty("minimum", "2026-12-05");
    picker.setProperty("maximum", "2027-01-10");
    EXPECT_EQ(picker.minimum(), d(2026, 12, 5));
    EXPECT_EQ(picker.maximum(), d(2027, 1, 10));
    EXPECT_TRUE(disabled(picker, d(2026, 12, 4)));
    // Both limits are inclusive: 5 December and 10 January themselves stay open.
    EXPECT_FALSE(disabled(picker, d(2026, 12, 5)));
    // The minimum lies inside December, so November has no day to offer. January still has ten,
    // which keeps the way forward open.
    EXPECT_FALSE(picker.can_show_previous());
    EXPECT_TRUE(picker.can_show_next());
    // The call itself respects the limit; it does not rely on the caller asking
    // can_show_previous() first.
    picker.show_previous_month();
    EXPECT_EQ(picker.shown_month(), d(2026, 12, 1));

    picker.show_next_month();
    EXPECT_EQ(picker.shown_month(), d(2027, 1, 1));
    EXPECT_FALSE(picker.can_show_next());
    EXPECT_TRUE(disabled(picker, d(2027, 1, 11)));
    EXPECT_FALSE(disabled(picker, d(2027, 1, 10)));
    EXPECT_FALSE(picker.pick(d(2027, 1, 11)));
    // The key is taken, but neither the cursor's target nor the limit lets the month turn to
    // February.
    EXPECT_TRUE(picker.handle_key(Qt::Key_PageDown));  // 16 February: past the maximum
    EXPECT_EQ(picker.shown_month(), d(2027, 1, 1));

    // The rule and the limits add up.
    picker.set_disabled_rule([](QDate day) { return day == QDate(2027, 1, 5); });
    // The 5th is within the limits and closed by the rule alone; the 11th passes the rule and is
    // closed by the maximum alone.
    EXPECT_TRUE(disabled(picker, d(2027, 1, 5)));
    EXPECT_TRUE(disabled(picker, d(2027, 1, 11)));

    picker.setProperty("maximum", "");
    EXPECT_FALSE(picker.maximum());
    // The rule is still in place but closes only the 5th, so the 11th opens as soon as the maximum
    // is gone.
    EXPECT_FALSE(disabled(picker, d(2027, 1, 11)));
    EXPECT_TRUE(picker.can_show_next());
}

TEST(DatePickerLimits, TextThatIsNoDayMeansNoLimit) {
    // Each text breaks the form in its own way: a day that does not exist, a month without its
    // zero, a two-digit year, slashes, a time after the date, and letters in the right pattern.
    for (const char* text : {"2026-02-30", "2026-1-05", "26-01-05", "2026/01/05", "2026-01-05T00:00", "abcd-ef-gh"}) {
        EXPECT_FALSE(kit::parse_iso_date(QString::fromUtf8(text))) << text;
        // A new picker for each text, so no limit can carry over from an earlier one.
        DatePicker picker(d(2026, 1, 16), nullptr);
        picker.setProperty("minimum", QString::fromUtf8(text));
        EXPECT_FALSE(picker.minimum()) << text;
    }
    EXPECT_EQ(kit::parse_iso_date("2024-02-29"), d(2024, 2, 29));
    // The year is padded to four digits as well, which keeps the text in the form that
    // parse_iso_date reads.
    EXPECT_EQ(kit::iso_text(d(987, 3, 4)), "0987-03-04");
}

TEST(DatePickerNames, EnglishAndRussianByTheLocale) {
    DatePicker picker(d(2026, 12, 16), nullptr);
    EXPECT_EQ(picker.heading(), "December 2026");
    // The names start on Monday to match the grid's columns.
    EXPECT_EQ(picker.weekday_names(), QStringList({"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}));
    QSignalSpy month(&picker, &DatePicker::month_changed);
    picker.set_locale("ru");
    EXPECT_EQ(month.count(), 1);  // the heading's words changed
    EXPECT_EQ(picker.heading(), QString::fromUtf8("Декабрь 2026"));
    EXPECT_EQ(picker.weekday_names(),
              QStringList({"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}));
    // A region after the language makes no difference to the names.
    picker.set_locale("ru-RU");
    EXPECT_EQ(picker.heading(), QString::fromUtf8("Декабрь 2026"));
    picker.set_locale("en-GB");
    EXPECT_EQ(picker.heading(), "December 2026");

    const std::pair<int, const char*> russian[] = {{1, "Январь"}, {2, "Февраль"}, {3, "Март"}, {5, "Май"}, {8, "Август"}};
    for (const auto& [number, name] : russian) { EXPECT_EQ(kit::month_name("ru", number), QString::fromUtf8(name)); }
    EXPECT_EQ(kit::month_name("en", 9), "September");
    EXPECT_EQ(kit::month_name("r", 9), "September");  // too short to be Russian
    // Months run from 1 to 12 and weekdays from 1 to 7, Monday first; a number outside gives an
    // empty name, not a neighbouring one.
    EXPECT_TRUE(kit::month_name("en", 0).isEmpty());
    EXPECT_TRUE(kit::month_name("ru", 13).isEmpty());
    EXPECT_EQ(kit::weekday_short_name("ru", 7), QString::fromUtf8("Вс"));
    EXPECT_TRUE(kit::weekday_short_name("en", 8).isEmpty());
}

// keys holds the labels in the order they are shown, and is empty for a binding that cannot be
// read.
struct HintCase {
    const char* binding;
    std::vector<std::string> keys;
};

TEST(KeyHint, KeysOfABinding) {
    // A hyphen both separates the parts and can be the key itself, so "secondary--" is Ctrl with
    // the hyphen key, while "ctrl-" names no key and yields nothing. An unknown modifier such as
    // "hyper" voids the whole binding instead of being dropped. Both "secondary" and "ctrl" are
    // shown as Ctrl.
    const HintCase cases[] = {
        {"secondary-=", {"Ctrl", "="}},
        {"secondary-+", {"Ctrl", "+"}},
        {"secondary--", {"Ctrl", "-"}},
        {"secondary-0", {"Ctrl", "0"}},
        {"shift-enter", {"Shift", "Enter"}},
        {"secondary-shift-z", {"Ctrl", "Shift", "Z"}},
        {"shift-secondary-z", {"Ctrl", "Shift", "Z"}},  // modifiers in one order, however written
        {"alt-super-ctrl-shift-f5", {"Ctrl", "Alt", "Super", "Shift", "F5"}},
        {"escape", {"Esc"}},
        {"delete", {"Delete"}},
        {"ctrl-left", {"Ctrl", "\u2190"}},
        {"pagedown", {"PgDn"}},
        {"secondary-.", {"Ctrl", "."}},
        {"-", {"-"}},
        {"hyper-a", {}},
        {"", {}},
        {"ctrl-", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::key_hint_keys(c.binding), c.keys) << c.binding;
        std::string joined;
        // The expected text is the labels joined by plus signs, so Ctrl with the plus key reads
        // "Ctrl++", and a binding without keys gives empty text.
        for (const auto& key : c.keys) joined += (joined.empty() ? "" : "+") + key;
        EXPECT_EQ(kit::key_hint_text(c.binding), joined) << c.binding;
    }
    // The shared KeyHints object must give the same answers as the free functions, in Qt's string
    // types.
    EXPECT_EQ(kit::KeyHints::instance().keys("secondary-="), QStringList({"Ctrl", "="}));
    EXPECT_EQ(kit::KeyHints::instance().text("shift-enter"), "Shift+Enter");
}

}  // namespace
