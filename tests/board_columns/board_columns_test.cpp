// The column pieces of the board view without a window: the column form's colours, values and
// save; the column delete dialog over a loaded board; the column menu's entries; the sideways
// shift of the columns around a column drag's gap and the settle of a dropped column; the filter
// popover's rows.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "board/column_delete_dialog.h"
#include "board/column_drag_view.h"
#include "board/column_edit.h"
#include "board/column_menu.h"
#include "board/filters.h"
#include "board/model.h"
#include "board/settle.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/popup_menu.h"
#include "tests/board_model/board_harness.h"

namespace {

using board_test::FakeNetwork;
using board_test::task_json;

// ---- Column form: colours and values

TEST(ColumnForm, StoredColoursPickTheirSwatch) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> custom;  // the extra swatch
        int selected;                       // the chosen swatch's index, -1: the no-colour one
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, -1}, Case{"#6750A4", std::nullopt, 1},
                          Case{"#6750a4", std::nullopt, 1},  // case does not make a custom colour
                          Case{"#123456", "#123456", 12}, Case{"teal", "teal", 12}, Case{"", "", 12}}) {
        const auto label = c.stored.value_or("none");
        EXPECT_EQ(column_edit::custom_color(c.stored), c.custom) << label;
        const auto swatches = column_edit::swatch_colors(column_edit::custom_color(c.stored));
        ASSERT_EQ(swatches.size(), c.custom ? 13u : 12u) << label;
        int selected = -1;
        for (std::size_t i = 0; i < swatches.size(); ++i) {
            if (column_edit::is_selected(c.stored, swatches[i])) {
                EXPECT_EQ(selected, -1) << label << ": two swatches chosen";
                selected = int(i);
            }
        }
        EXPECT_EQ(selected, c.selected) << label;
    }
}

TEST(ColumnForm, CheckMarkIsBlackOnlyOnFillsLighterThanSixTenths) {
    EXPECT_TRUE(column_edit::dark_check(QColor("#E8DEF8")));
    EXPECT_FALSE(column_edit::dark_check(QColor("#F6B100")));  // bright, yet lightness 0.48
    EXPECT_FALSE(column_edit::dark_check(QColor("#1C1B1F")));
    EXPECT_TRUE(column_edit::dark_check(QColor::fromHslF(0, 0, 0.61)));
    EXPECT_FALSE(column_edit::dark_check(QColor::fromHslF(0, 0, 0.59)));
}

TEST(ColumnForm, ValuesAreTrimmedAndBlankNamesRefused) {
    EXPECT_FALSE(column_edit::values("", "x", std::nullopt, false));
    EXPECT_FALSE(column_edit::values(" \t\u00a0 ", "x", std::nullopt, false));
    const auto v = column_edit::values("  Review\n", "   ", "#6750a4", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->name, "Review");
    EXPECT_FALSE(v->description.has_value());  // only white space: no description
    EXPECT_EQ(v->color, "#6750a4");
    EXPECT_EQ(v->is_done, true);
    EXPECT_EQ(column_edit::values("A", "  two\nlines ", std::nullopt, false)->description, "two\nlines");
}

// ---- A loaded board behind the form, the dialog and the menu

class ColumnPieces : public testing::Test {
protected:
    void SetUp() override {
        services.network = network;
        board = std::make_unique<board::Board>(services, "acme");
        board_test::answer_load(*network, {{"c1", "a", {task_json("1", "c1", "a"), task_json("2", "c1", "b")}},
                                           {"c2", "b", {}},
                                           {"c3", "c", {task_json("3", "c3", "a")}}});
        ASSERT_TRUE(board->loaded());
    }
    const board::BoardColumn& column(const std::string& id) const {
        return *(*board->columns())[std::size_t(board::column_index(*board->columns(), id))];
    }
    // Realtime progress of the server's move of c1's tasks into c2.
    void task_move(const char* status, int moved, int total, std::int64_t count) {
        sdk::Json record = board_test::column_json("c1", "a");
        record["tasks_count"] = count;
        record["task_move"] = {{"id", "m1"},          {"column_id", "c1"}, {"target_column_id", "c2"},
                               {"status", status},     {"total_count", total}, {"moved_count", moved}};
        FakeNetwork::ok(network->get("POST", "/p/acme/columns/c1/task-move"), {{"task_move", record["task_move"]}});
    }

    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    board::Services services;
    std::unique_ptr<board::Board> board;
};

TEST_F(ColumnPieces, NewColumnFormCreatesWithTrimmedValuesAndCloses) {
    board::ColumnEdit form;
    form.set_board(board.get());
    form.open_new();
    EXPECT_TRUE(form.is_open());
    EXPECT_EQ(form.title(), "New column");
    EXPECT_EQ(form.submit_label(), "Create");
    EXPECT_TRUE(form.no_color());
    EXPECT_FALSE(form.is_done());
    EXPECT_FALSE(form.can_save());
    form.set_name("   ");
    EXPECT_FALSE(form.can_save());
    EXPECT_FALSE(form.save());  // Enter on a blank name: nothing, the form stays
    EXPECT_TRUE(form.is_open());
    EXPECT_EQ(network->count("POST", "/p/acme/columns"), 0u);

    form.set_name("  Review ");
    form.set_description("  ");
    form.pick(4);
    form.set_is_done(true);
    EXPECT_TRUE(form.save());
    EXPECT_FALSE(form.is_open());
    EXPECT_EQ(network->get("POST", "/p/acme/columns").body,
              R"({"name":"Review","color":"#16A878","is_done":true})");
}

TEST_F(ColumnPieces, EditFormKeepsTheStoredColourTextUnlessAnotherIsChosen) {
    board->update_column("c1", {.name = "Doing", .description = "Work", .color = "#6750a4", .is_done = true});
    FakeNetwork::ok(network->get("PATCH", "/p/acme/columns/c1"),
                    {{"column", {{"id", "c1"}, {"name", "Doing"}, {"rank", "a"}, {"description", "Work"},
                                 {"color", "#6750a4"}, {"is_done", true}, {"task_move_retry_after", 0}}}});
    board::ColumnEdit form;
    form.set_board(board.get());
    EXPECT_FALSE(form.open_edit("gone"));
    EXPECT_FALSE(form.is_open());
    ASSERT_TRUE(form.open_edit("c1"));
    EXPECT_EQ(form.title(), "Edit column");
    EXPECT_EQ(form.submit_label(), "Save");
    EXPECT_EQ(form.initial_name(), "Doing");
    EXPECT_EQ(form.initial_description(), "Work");
    EXPECT_TRUE(form.is_done());
    auto* swatches = form.swatches();
    ASSERT_EQ(swatches->rowCount(), 12);  // a palette colour in other case is no custom colour
    EXPECT_TRUE(swatches->at(1).selected);
    form.set_name("Doing");
    form.set_description("Work");
    ASSERT_TRUE(form.save());
    auto& first = network->get("PATCH", "/p/acme/columns/c1");
    EXPECT_EQ(first.body, R"({"name":"Doing","description":"Work","color":"#6750a4","is_done":true})");
    FakeNetwork::fail(first, 500);  // the column's values come back
    {
        // Picking another colour changes the two swatches' rows in place, keeping the delegates.
        QSignalSpy resets(swatches, &QAbstractItemModel::modelReset);
        QSignalSpy removals(swatches, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(swatches, &QAbstractItemModel::dataChanged);
        form.pick(3);
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(removals.count(), 0);
        std::vector<int> changed_rows;
        for (const auto& change : changes) changed_rows.push_back(change[0].toModelIndex().row());
        EXPECT_EQ(changed_rows, (std::vector<int>{1, 3}));
        EXPECT_FALSE(swatches->at(1).selected);
        EXPECT_TRUE(swatches->at(3).selected);
        const QVariant selected = swatches->data(swatches->index(3), swatches->role_of("selected"));
        EXPECT_TRUE(selected.toBool());
    }

    ASSERT_TRUE(form.open_edit("c1"));
    form.set_name("Doing");
    form.pick_none();
    form.set_is_done(false);
    ASSERT_TRUE(form.save());
    EXPECT_EQ(network->get("PATCH", "/p/acme/columns/c1").body,
              R"({"name":"Doing","description":"Work","color":null,"is_done":false})");
}

TEST_F(ColumnPieces, DeleteDialogMovesTheTasksFollowsTheProgressThenDeletes) {
    board::ColumnDelete dialog;
    dialog.set_board(board.get());
    EXPECT_FALSE(dialog.open("gone"));
    ASSERT_TRUE(dialog.open("c1"));
    EXPECT_EQ(dialog.title(), "Delete the “Column c1” column?");
    EXPECT_EQ(dialog.target(), "c2");  // the first column: the one to its right
    EXPECT_EQ(dialog.state(), board::ColumnDelete::State::Move);
    EXPECT_EQ(dialog.hint(), "It has 2 tasks — move them to delete the column.");
    EXPECT_EQ(dialog.target_label(), "Column c2");
    EXPECT_TRUE(dialog.move_enabled());
    EXPECT_FALSE(dialog.delete_enabled());

    // The other columns, as rows and as the target menu, whose choice becomes the target.
    const auto& others = dialog.others();
    ASSERT_EQ(others.rowCount(), 2);
    EXPECT_EQ(others.data(others.index(0), others.role_of("column_id")).toString(), "c2");
    EXPECT_EQ(others.data(others.index(1), others.role_of("name")).toString(), "Column c3");
    kit::PopupMenu targets;
    dialog.target_menu()->fill(targets);
    ASSERT_EQ(targets.rowCount(), 2);
    EXPECT_EQ(targets.data(targets.index(1), kit::PopupMenu::LabelRole).toString(), "Column c3");
    targets.activate(1);
    EXPECT_EQ(dialog.target(), "c3");
    EXPECT_EQ(dialog.target_label(), "Column c3");
    dialog.choose_target("c2");

    dialog.remove();  // disabled: nothing sent
    EXPECT_EQ(network->count("DELETE", "/p/acme/columns/c1"), 0u);

    // A target that names no column (any more) is still a target: Move stays on, the label
    // falls back, and the service has the last word.
    dialog.choose_target("nowhere");
    EXPECT_TRUE(dialog.move_enabled());
    EXPECT_EQ(dialog.target_label(), "Move to column");
    dialog.move();
    EXPECT_EQ(network->get("POST", "/p/acme/columns/c1/task-move").body, R"({"target_column_id":"nowhere"})");
    FakeNetwork::fail(network->get("POST", "/p/acme/columns/c1/task-move"), 404);

    dialog.choose_target("c2");
    dialog.move();
    EXPECT_EQ(network->get("POST", "/p/acme/columns/c1/task-move").body, R"({"target_column_id":"c2"})");
    task_move("running", 1, 4, 2);
    EXPECT_TRUE(dialog.running());
    EXPECT_EQ(dialog.progress(), 25);
    EXPECT_EQ(dialog.progress_text(), "Moved 1 of 4");
    EXPECT_FALSE(dialog.delete_enabled());

    dialog.cancel_move();
    EXPECT_EQ(network->count("DELETE", "/p/acme/columns/c1/task-move"), 1u);
    dialog.close();
    EXPECT_EQ(dialog.others().rowCount(), 0);
}

TEST_F(ColumnPieces, DeleteDialogForAnEmptyColumnDeletesAndCloses) {
    board::ColumnDelete dialog;
    dialog.set_board(board.get());
    ASSERT_TRUE(dialog.open("c2"));
    EXPECT_EQ(dialog.target(), "c1");  // the column to its left
    EXPECT_EQ(dialog.state(), board::ColumnDelete::State::Empty);
    EXPECT_TRUE(dialog.delete_enabled());
    dialog.remove();
    EXPECT_FALSE(dialog.is_open());
    EXPECT_EQ(network->count("DELETE", "/p/acme/columns/c2"), 1u);
    EXPECT_EQ(board::column_index(*board->columns(), "c2"), -1);

    // Another client deletes the column while the dialog is open: it says so.
    ASSERT_TRUE(dialog.open("c3"));
    board->delete_column("c3");
    EXPECT_EQ(dialog.state(), board::ColumnDelete::State::Gone);
}

TEST_F(ColumnPieces, MenuOffersEditThenDeleteAndActsOnTheColumnAsItIsNow) {
    kit::PopupMenu menu;
    int edits = 0, deletes = 0;
    column_menu::entries(menu, [&] { ++edits; }, [&] { ++deletes; });
    ASSERT_EQ(menu.rowCount(), 2);
    EXPECT_EQ(menu.min_width(), 220);
    const auto at = [&](int row, int role) { return menu.data(menu.index(row), role); };
    EXPECT_EQ(at(0, kit::PopupMenu::LabelRole).toString(), "Edit");
    EXPECT_EQ(at(0, kit::PopupMenu::IconRole).toString(), "pencil");
    EXPECT_FALSE(at(0, kit::PopupMenu::DangerRole).toBool());
    EXPECT_EQ(at(1, kit::PopupMenu::LabelRole).toString(), "Delete");
    EXPECT_EQ(at(1, kit::PopupMenu::IconRole).toString(), "trash");
    EXPECT_TRUE(at(1, kit::PopupMenu::DangerRole).toBool());
    menu.activate(1);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(edits, 0);

    board::ColumnMenu columns;
    columns.form()->set_board(board.get());
    columns.remover()->set_board(board.get());
    EXPECT_EQ(columns.tooltip("Backlog"), "Backlog column menu");
    columns.edit("c3");
    EXPECT_EQ(columns.form()->initial_name(), "Column c3");
    columns.form()->close();
    board->delete_column("c3");
    columns.edit("c3");  // gone meanwhile: nothing opens
    columns.remove("c3");
    EXPECT_FALSE(columns.form()->is_open());
    EXPECT_FALSE(columns.remover()->is_open());
}

// The texts the column dialogs make in C++ are made again when the interface language changes,
// and each dialog announces it so its bindings read them again.
TEST_F(ColumnPieces, DialogTextsFollowTheInterfaceLanguage) {
    i18n::set_current_locale("en");
    board::ColumnDelete dialog;
    dialog.set_board(board.get());
    ASSERT_TRUE(dialog.open("c1"));
    board::ColumnEdit form;
    form.set_board(board.get());
    form.open_new();
    QSignalSpy dialog_changed(&dialog, &board::ColumnDelete::changed);
    QSignalSpy form_changed(&form, &board::ColumnEdit::opened_changed);

    i18n::set_current_locale("ru");
    i18n::LanguageSignal::instance()->notify();
    const auto ru = [](const char* key) { return QString::fromStdString(i18n::translate(key)); };
    EXPECT_EQ(dialog.title(), QString::fromStdString(
                                  i18n::translate_with("board.column_delete_title", {{"column", "Column c1"}})));
    EXPECT_NE(dialog.title(), "Delete the “Column c1” column?");
    EXPECT_EQ(dialog.hint(), QString::fromStdString(i18n::translate_plural("board.column_move_hint", 2)));
    EXPECT_EQ(form.title(), ru("board.column_new"));
    EXPECT_EQ(form.submit_label(), ru("common.create"));
    EXPECT_GE(dialog_changed.count(), 1);
    EXPECT_GE(form_changed.count(), 1);
    // The menu's trigger reads its tooltip from the column's row, which the view makes again.
    EXPECT_EQ(column_menu::tooltip("Backlog"),
              QString::fromStdString(i18n::translate_with("board.column_menu", {{"column", "Backlog"}})));
    i18n::set_current_locale("en");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(dialog.title(), "Delete the “Column c1” column?");
}

// ---- Column drag: the others close up around the gap

TEST(ColumnDragLook, ColumnsStandApartAroundTheGap) {
    const float slot = 312;
    struct Case {
        const char* name;
        std::vector<float> gaps;     // open size per slot index
        std::vector<float> offsets;  // per column of the row (the held one left out)
    };
    for (const Case& c : {
             Case{"gap first", {slot, 0, 0, 0}, {slot, slot, slot}},
             Case{"gap between the first two", {0, slot, 0, 0}, {0, slot, slot}},
             Case{"gap last", {0, 0, 0, slot}, {0, 0, 0}},
             // Half-way from one slot to the next: each gap half open.
             Case{"moving", {slot / 2, slot / 2, 0, 0}, {slot / 2, slot, slot}},
         }) {
        for (std::size_t shown = 0; shown < c.offsets.size(); ++shown) {
            const float got = board::column_look::offset(shown, [&](std::size_t i) { return c.gaps[i]; });
            EXPECT_FLOAT_EQ(got, c.offsets[shown]) << c.name << " at " << shown;
        }
    }
}

// ---- Column drop: the ghost settles into the slot of its gap

using namespace std::chrono_literals;

// Four columns 300 wide from x 100, 12 apart; the second (grabbed 150, 20 inside it at 412, 60)
// is held.
struct ColumnSettle : testing::Test {
    const animation::Instant t0{};
    drag::DragGeometry geometry;
    settle::DragSession session;
    void SetUp() override {
        geometry.first_column_x = 100;
        session.start_column(settle::ColumnDrag{"B", 1, 1, {300, 800}, {150, 20}, {562, 80}}, 1, t0);
    }
    drag::Point at(animation::Instant t) const { return *session.settle_position(geometry, t); }
};

TEST_F(ColumnSettle, FliesFromTheReleaseIntoTheGapOnAnEaseOutCubic) {
    session.update_column({700, 300}, 4, geometry, 1, t0 + 10ms);  // centre 700: the third slot
    ASSERT_EQ(session.column()->target, 2u);
    const auto dropped = t0 + 400ms;  // the gaps have finished moving
    session.drop(dropped);
    // From (550, 280) to the third slot (100 + 2 × 312, the row's top 60).
    EXPECT_EQ(at(dropped), (drag::Point{550, 280}));
    const drag::Point half = at(dropped + 100ms);  // e = 1 − 0.5³ = 0.875
    EXPECT_FLOAT_EQ(half.x, 550 + 174 * 0.875f);
    EXPECT_FLOAT_EQ(half.y, 280 - 220 * 0.875f);
    EXPECT_EQ(at(dropped + 200ms), (drag::Point{724, 60}));
    const auto frame = session.frame(dropped + 200ms, false, geometry, 1);
    ASSERT_TRUE(frame.finished.has_value());
    EXPECT_TRUE(frame.finished->moves_column());
    EXPECT_EQ(frame.finished->column->target, 2u);
}

TEST_F(ColumnSettle, FollowsTheGapWhileTheOthersStillClose) {
    session.update_column({700, 300}, 4, geometry, 1, t0 + 10ms);
    // 90 ms into the 180: the source gap is still 312 × 0.125 = 39 open before the target.
    session.drop(t0 + 100ms);
    EXPECT_FLOAT_EQ(session.gaps().size_at(drag::GapKey{"", 1}, t0 + 100ms), 39);
    EXPECT_FLOAT_EQ(settle::column_gap_origin(100, 60, 2, 1, [&](std::size_t i) {
                        return session.gaps().size_at(drag::GapKey{"", i}, t0 + 100ms);
                    }).x,
                    763);
    EXPECT_EQ(at(t0 + 300ms), (drag::Point{724, 60}));  // that gap has closed by the end
}

TEST_F(ColumnSettle, ReleasedElsewhereFliesBackToItsOwnSlotAndMovesNothing) {
    session.update_column({700, 300}, 4, geometry, 1, t0 + 10ms);
    auto frame = session.frame(t0 + 400ms, false, geometry, 1);  // the press is gone
    ASSERT_TRUE(frame.cancelled);
    EXPECT_EQ(at(t0 + 600ms), (drag::Point{412, 60}));
    frame = session.frame(t0 + 600ms, false, geometry, 1);
    ASSERT_TRUE(frame.finished.has_value());
    EXPECT_FALSE(frame.finished->moves_column());
}

TEST(ColumnSettleSlots, SlotsAreFixedWidthFromTheRowAndScaled) {
    const auto none = [](std::size_t) { return 0.0f; };
    const auto first_open = [](std::size_t i) { return i == 0 ? 468.0f : 0.0f; };
    EXPECT_EQ(settle::column_gap_origin(24, 60, 0, 1.5, none), (drag::Point{24, 60}));
    EXPECT_EQ(settle::column_gap_origin(24, 60, 3, 1.5, none), (drag::Point{24 + 3 * 468, 60}));
    EXPECT_EQ(settle::column_gap_origin(24, 60, 1, 1.5, first_open), (drag::Point{24 + 2 * 468, 60}));
    EXPECT_EQ(settle::column_gap_origin(24, 60, 0, 1.5, first_open), (drag::Point{24, 60}));
}

// ---- Filter popover rows

TEST(FilterOptions, RowsMarkWhatTheFiltersHold) {
    filters::BoardFilters f;
    f.quick = {filters::Quick::Unassigned, filters::Quick::SubtasksOnly};
    f.due = filters::Due::Week;
    f.people = {"u2", "gone"};
    f.attributes = {"bug"};

    std::vector<std::string> names;
    std::vector<bool> selected;
    for (const auto& chip : filters::quick_chips(f)) {
        names.push_back(chip.name);
        selected.push_back(chip.selected);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"created_by_me", "assigned_to_me", "unassigned", "with_subtasks",
                                               "subtasks_only"}));
    EXPECT_EQ(selected, (std::vector<bool>{false, false, true, false, true}));
    const auto due = filters::due_chips(f);
    ASSERT_EQ(due.size(), 5u);
    for (const auto& chip : due) EXPECT_EQ(chip.selected, chip.name == "week") << chip.name;

    std::vector<sdk::UserBrief> members(3);
    members[0].id = "u1";
    members[0].email = "ann@example.com";
    members[1].id = "u2";
    members[1].display_name = "Bo";
    members[1].color = "#3e63dd";
    members[2].id = "u3";
    const auto people = filters::person_options(f, members);
    ASSERT_EQ(people.size(), 3u);  // the board's order; a selected id no member has adds no row
    EXPECT_EQ(people[1], (filters::PersonOption{"u2", "Bo", "", "#3e63dd", true, avatar::user_avatar(members[1], 22)}));
    EXPECT_EQ(people[1].avatar.name, QStringLiteral("Bo"));
    EXPECT_FALSE(people[0].selected);
    EXPECT_FALSE(people[2].selected);

    EXPECT_TRUE(filters::attribute_options(f, std::nullopt).empty());
    const std::vector<sdk::TaskType> types{{"feat", "Feature", {}, "#111111", "#ffffff"},
                                           {"bug", "Bug", {}, "#e5484d", "#ffffff"}};
    const auto attributes = filters::attribute_options(f, types);
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].id, "feat");
    EXPECT_FALSE(attributes[0].selected);
    EXPECT_EQ(attributes[1], (filters::AttributeOption{"bug", "Bug", "#e5484d", "#ffffff", true}));
}

// A refresh keeps every chip's row: a choice changes only the rows' "selected" in place, and a
// refresh that changes nothing says nothing.
TEST(FilterOptions, RefreshesKeepTheRowsAndChangeOnlyTheMarks) {
    filters::FiltersModel model(nullptr, [] { return filters::FilterContext{std::nullopt, QDate(2026, 3, 2)}; });
    for (QAbstractListModel* rows : {model.due_options(), model.quick_options()}) {
        ASSERT_EQ(rows->rowCount(), 5);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        model.refresh();
        EXPECT_EQ(changed.count(), 0);
        if (rows == model.due_options()) {
            model.set_due(int(filters::Due::Today));  // "all" off, "today" on: two rows apart
        } else {
            model.toggle_quick(int(filters::Quick::AssignedToMe));
            model.toggle_quick(int(filters::Quick::Unassigned));
        }
        model.refresh();
        EXPECT_EQ(removed.count() + inserted.count() + moved.count() + reset.count(), 0);
        ASSERT_EQ(changed.count(), 2);
        const int selected = rows->roleNames().key("selected");
        for (const auto& signal : changed) {
            EXPECT_EQ(signal.at(2).value<QList<int>>(), QList<int>{selected});
        }
        const QModelIndex third = rows->index(2);
        EXPECT_TRUE(rows->data(third, selected).toBool());
        EXPECT_EQ(rows->data(third, rows->roleNames().key("code")).toInt(), 2);
    }
    model.reset();
    EXPECT_TRUE(model.due_options()->data(model.due_options()->index(0), model.due_options()->roleNames().key("selected")).toBool());
}

// A search of spaces is kept as typed: it matches like no search, yet it is a filter the
// reset clears ("Clear (1)"), and a second identical text changes nothing.
TEST(FilterOptions, ASearchOfSpacesIsKeptAsTypedAndCountsForTheReset) {
    filters::FiltersModel model(nullptr, [] { return filters::FilterContext{std::nullopt, QDate(2026, 3, 2)}; });
    QSignalSpy changed(&model, &filters::FiltersModel::changed);
    model.set_search(QStringLiteral("   "));
    EXPECT_EQ(model.search(), QStringLiteral("   "));
    EXPECT_EQ(model.reset_count(), 1);
    EXPECT_EQ(changed.count(), 1);
    model.set_search(QStringLiteral("   "));
    EXPECT_EQ(changed.count(), 1);
    model.reset();
    EXPECT_EQ(model.search(), QString());
    EXPECT_EQ(model.reset_count(), 0);
}

// The chips' labels and the button's text are made again when the interface language changes,
// as row changes of the label role, without a reset.
TEST(FilterOptions, LabelsFollowTheInterfaceLanguage) {
    i18n::set_current_locale("en");
    filters::FiltersModel model(nullptr, [] { return filters::FilterContext{std::nullopt, QDate(2026, 3, 2)}; });
    QAbstractListModel* quick = model.quick_options();
    const int label = quick->roleNames().key("label");
    const QString english = quick->data(quick->index(1), label).toString();
    QSignalSpy relabelled(quick, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(quick, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &filters::FiltersModel::changed);
    i18n::set_current_locale("ru");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(quick->data(quick->index(1), label).toString(), QStringLiteral("Назначены мне"));
    EXPECT_NE(english, QStringLiteral("Назначены мне"));
    EXPECT_FALSE(relabelled.isEmpty());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.button_label().toStdString(), i18n::translate("board.filters"));
    i18n::set_current_locale("en");
    i18n::LanguageSignal::instance()->notify();
}

}  // namespace
