// The presence strip and the away rule, the arrival of a card, the done hint, the composer's
// press outside, the view menu and the minimap's drawn blocks.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "board/card/card_lists.h"
#include "board/column.h"
#include "board/minimap_blocks.h"
#include "board/people_dots.h"
#include "board/view.h"
#include "tests/board_model/board_harness.h"
#include "board/presence_view.h"
#include "board/task_composer.h"
#include "board/view_menu.h"
#include "kit/popup_menu.h"

using namespace std::chrono_literals;

namespace {

const animation::Instant t0{std::chrono::seconds(1000)};

// ---- the away rule

TEST(AwayRule, IdleFromOneHundredEightySecondsAndAlwaysWithTheWindowInTheBackground) {
    struct Case {
        bool active;
        animation::Duration idle;
        bool away;
    };
    for (const Case c : {Case{true, 0s, false}, Case{true, 179s, false}, Case{true, 179999ms, false},
                         Case{true, 180s, true}, Case{true, 600s, true}, Case{false, 0s, true},
                         Case{false, 179s, true}}) {
        EXPECT_EQ(presence::is_away(c.active, t0 + c.idle, t0), c.away)
            << c.active << " " << std::chrono::duration_cast<std::chrono::milliseconds>(c.idle).count();
    }
    // An input stamped after now has missed nothing.
    EXPECT_FALSE(presence::is_away(true, t0, t0 + 500s));
}

// ---- the presence strip

sdk::UserBrief person(std::string id, std::string name, bool agent = false) {
    sdk::UserBrief user;
    user.id = std::move(id);
    user.email = user.id + "@example.com";
    user.display_name = std::move(name);
    user.is_agent = agent;
    return user;
}

board::ColumnsSnapshot board_with(std::vector<std::pair<std::string, std::vector<sdk::Task>>> columns) {
    auto out = std::make_shared<board::Columns>();
    for (auto& [name, tasks] : columns) {
        auto column = std::make_shared<board::BoardColumn>();
        column->column.id = "c-" + name;
        column->column.name = name;
        for (auto& task : tasks) {
            task.column_id = column->column.id;
            column->tasks.push_back(std::make_shared<const sdk::Task>(task));
        }
        out->push_back(std::move(column));
    }
    return out;
}

sdk::Task task(std::string id, std::string title, std::string excerpt = {}) {
    sdk::Task t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.excerpt = std::move(excerpt);
    return t;
}

TEST(PresenceStrip, SixItemsThenTheNumberOfTheOthers) {
    std::vector<presence::PresentPerson> people;
    for (int i = 0; i < 7; ++i) people.push_back({person("u" + std::to_string(i), "P" + std::to_string(i)), {}, {}});
    const auto seven = presence::strip(people, nullptr, 24);
    ASSERT_EQ(seven.items.size(), 6u);
    EXPECT_EQ(seven.others, 1u);
    EXPECT_EQ(seven.items.front().id, "u0");
    EXPECT_EQ(seven.items.back().id, "u5");

    people.pop_back();
    const auto six = presence::strip(people, nullptr, 24);
    EXPECT_EQ(six.items.size(), 6u);
    EXPECT_EQ(six.others, 0u);
    EXPECT_TRUE(presence::strip({}, nullptr, 24).items.empty());
}

TEST(PresenceStrip, StatusAndWhereaboutsOfEachPerson) {
    const auto columns = board_with({{"Todo", {task("t1", "Write it", "the excerpt")}}, {"Done", {task("t2", "Ship")}}});
    const std::vector<presence::PresentPerson> people{
        {person("a", "On board"), std::nullopt, presence::State::Active},
        {person("b", "In task"), std::string("t2"), presence::State::Active},
        {person("c", "Away"), std::string("t1"), presence::State::Away},
        {person("d", "Bot", true), std::string("gone"), presence::State::Agent},
    };
    const auto strip = presence::strip(people, columns, 24);
    ASSERT_EQ(strip.items.size(), 4u);
    const auto& on_board = strip.items[0];
    EXPECT_EQ(on_board.status_key, "presence.on_board");
    EXPECT_TRUE(on_board.task_id.empty());
    EXPECT_FALSE(on_board.task_loaded);

    const auto& in_task = strip.items[1];
    EXPECT_EQ(in_task.status_key, "presence.active");
    EXPECT_TRUE(in_task.task_loaded);
    EXPECT_EQ(in_task.task_title, "Ship");
    EXPECT_EQ(in_task.column_name, "Done");

    const auto& away = strip.items[2];
    EXPECT_EQ(away.status_key, "presence.away");
    EXPECT_EQ(away.state, presence::State::Away);
    EXPECT_EQ(away.task_excerpt, "the excerpt");
    EXPECT_EQ(away.column_name, "Todo");

    // A task that is not on the loaded board: the card says so; the item still opens it by id.
    const auto& agent = strip.items[3];
    EXPECT_EQ(agent.status_key, "presence.working");
    EXPECT_TRUE(agent.is_agent);
    EXPECT_EQ(agent.task_id, "gone");
    EXPECT_FALSE(agent.task_loaded);
    EXPECT_TRUE(agent.column_name.empty());
    EXPECT_EQ(agent.label, "Bot");
}

// ---- the arrival of a card

TEST(Arrival, GrowsFromNothingOverTwoHundredEightyMillisecondsAndHoldsWhileFresh) {
    EXPECT_FALSE(column::arrival_progress(std::nullopt, t0).has_value());
    EXPECT_FLOAT_EQ(*column::arrival_progress(t0, t0), 0);
    EXPECT_FLOAT_EQ(*column::arrival_progress(t0 + 5s, t0), 0);  // stamped ahead of now
    EXPECT_FLOAT_EQ(*column::arrival_progress(t0, t0 + 140ms), 0.5f);
    EXPECT_FLOAT_EQ(*column::arrival_progress(t0, t0 + 300ms), 1);
    EXPECT_FALSE(column::arrival_progress(t0, t0 + 400ms).has_value());
}

TEST(Arrival, TheSlotAndTheGapBelowGrowAndATallCardIsCutAtOneHundredEighty) {
    std::vector<column::SlotTask> tasks{{"new", false, 250.f, 0.0f}, {"old", false, 50.f, std::nullopt}};
    column::LayoutInput in;
    in.shown = tasks;
    in.list_height = 600;
    in.scale = 2;
    auto layout = column::layout(in);
    ASSERT_EQ(layout.items.size(), 2u);
    EXPECT_FLOAT_EQ(layout.items[0].height, 0);
    EXPECT_FLOAT_EQ(layout.items[1].y, 4);  // nothing above it yet

    tasks[0].arrival = 0.5f;  // 180 × 0.5 × 2 = 180 < 250
    layout = column::layout(in);
    EXPECT_FLOAT_EQ(layout.items[0].height, 180);
    EXPECT_FLOAT_EQ(layout.items[1].y, 4 + 180 + 8);

    tasks[0].arrival = 1;  // cut at 360, the card is 250
    layout = column::layout(in);
    EXPECT_FLOAT_EQ(layout.items[0].height, 250);
    EXPECT_FLOAT_EQ(layout.items[1].y, 4 + 250 + 16);
    EXPECT_FLOAT_EQ(column::arrival_height(500, 1, 1), 180);
}

TEST(Arrival, TheViewGrowsANewCardOverItsFramesAndDrawsItWholeOnceItIsNoLongerFresh) {
    auto network = std::make_shared<board_test::FakeNetwork>();
    auto now = std::make_shared<animation::Instant>(t0);
    board::Services services;
    services.network = network;
    services.now = [now] { return *now; };
    board::BoardView view(services, "acme");
    board_test::answer_load(*network, {{"c1", "a", {board_test::task_json("1", "c1", "m")}}});
    ASSERT_TRUE(view.board().loaded());
    board::ColumnCards* cards = view.column_cards("c1");
    view.board().create_task("c1", "New", false);
    const auto row_of_new = [&]() -> const board::CardRow* {
        for (const auto& row : cards->model().records())
            if (row.pending) return &row;
        return nullptr;
    };
    view.frame();
    ASSERT_TRUE(row_of_new());
    EXPECT_TRUE(row_of_new()->fresh);
    EXPECT_FLOAT_EQ(row_of_new()->arrival, 0);
    EXPECT_TRUE(view.wants_frame());

    *now = t0 + 140ms;
    view.frame();  // the frame that finds the board changed lays it out on the next one
    view.frame();
    EXPECT_NEAR(row_of_new()->arrival, 0.5, 1e-6);
    *now = t0 + 300ms;
    view.frame();
    EXPECT_TRUE(row_of_new()->fresh);
    EXPECT_FLOAT_EQ(row_of_new()->arrival, 1);
    // No longer fresh: one more layout draws it without the arrival.
    *now = t0 + 450ms;
    view.frame();
    view.frame();
    EXPECT_FALSE(row_of_new()->fresh);
}

// ---- the done hint

TEST(DoneHint, OnlyForACardFromElsewhereOverADoneColumn) {
    EXPECT_FLOAT_EQ(column::done_hint_strength(true, true, true, true, 0.4f), 0.4f);
    EXPECT_FLOAT_EQ(column::done_hint_strength(true, true, true, true, 1.5f), 1);
    EXPECT_FLOAT_EQ(column::done_hint_strength(false, true, true, true, 1), 0);  // not a done column
    EXPECT_FLOAT_EQ(column::done_hint_strength(true, false, true, true, 1), 0);  // no card held
    EXPECT_FLOAT_EQ(column::done_hint_strength(true, true, false, true, 1), 0);  // within the done column
    EXPECT_FLOAT_EQ(column::done_hint_strength(true, true, true, false, 1), 0);  // aimed elsewhere
    EXPECT_FLOAT_EQ(column::done_hint_strength(true, true, true, true, 0), 0);   // highlight gone
}

// ---- the composer

TEST(Composer, APressOutsideClosesItOnlyWhileItIsEmpty) {
    task_composer::ComposerState state;
    ASSERT_TRUE(state.open("c1"));
    const auto serial = state.composer()->serial;
    // Not laid out yet: nothing to be outside of.
    EXPECT_FALSE(state.closes_on_press({5, 5}));
    state.record(serial, QRectF(100, 100, 280, 120), false);
    EXPECT_FALSE(state.closes_on_press({150, 150}));
    EXPECT_TRUE(state.closes_on_press({50, 150}));
    EXPECT_TRUE(state.closes_on_press({150, 221}));
    state.record(serial, QRectF(100, 100, 280, 120), true);
    EXPECT_FALSE(state.closes_on_press({50, 150}));
    // A report of an earlier composer changes nothing of this one.
    state.record(serial + 1000, QRectF(100, 100, 280, 120), false);
    EXPECT_FALSE(state.closes_on_press({50, 150}));
    // Closing already: a second press does nothing.
    state.record(serial, QRectF(100, 100, 280, 120), false);
    ASSERT_TRUE(state.close().has_value());
    EXPECT_FALSE(state.closes_on_press({50, 150}));
}

// ---- the view menu

TEST(ViewMenu, ThreeModesTheCurrentOneCheckedAndAChoiceHandsOnItsMode) {
    for (int current = 0; current < 3; ++current) {
        kit::PopupMenu menu;
        std::vector<int> chosen;
        view_menu::items(menu, current, [&](int mode) { chosen.push_back(mode); });
        EXPECT_GE(menu.min_width(), 220);
        ASSERT_EQ(menu.rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = menu.index(row);
            EXPECT_EQ(menu.data(index, kit::PopupMenu::CheckedRole).toBool(), row == current) << current << row;
            EXPECT_EQ(menu.data(index, kit::PopupMenu::IconRole).toString(),
                      QString::fromLatin1(view_menu::modes[std::size_t(row)].icon));
        }
        menu.activate(2);
        EXPECT_EQ(chosen, std::vector<int>{2});
    }
    EXPECT_STREQ(view_menu::mode_of(1).label_key, "board.views.list");
    EXPECT_STREQ(view_menu::mode_of(7).name, "kanban");
}

// ---- the minimap's blocks

// A column block is its colour at 12 % under a 2 px top border of the colour itself, and its
// stripes begin below that border; a colour that does not parse draws in the fallback.
TEST(MinimapBlocks, ABlockHasATopBorderInItsColourAndStripesBelowIt) {
    QStandardItemModel blocks;
    blocks.setItemRoleNames({{Qt::UserRole + 1, "left"}, {Qt::UserRole + 2, "width"},
                             {Qt::UserRole + 3, "stripes"}, {Qt::UserRole + 4, "color"}});
    const auto add = [&blocks](double left, const char* colour) {
        auto* row = new QStandardItem;
        row->setData(left, Qt::UserRole + 1);
        row->setData(40.0, Qt::UserRole + 2);
        row->setData(2, Qt::UserRole + 3);
        row->setData(QString::fromLatin1(colour), Qt::UserRole + 4);
        blocks.appendRow(row);
    };
    add(10, "#FF0000");
    add(60, "red");
    board::MinimapBlocks item;
    item.setSize(QSizeF(168, 72));
    item.set_blocks(&blocks);
    item.set_stripe_color(Qt::black);
    item.set_fallback_color(QColor(0, 0, 255));
    QImage image(168, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();

    // Top 6 at scale 1: the border fills rows 6 and 7 away from the rounded corners.
    EXPECT_EQ(image.pixelColor(30, 6), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(30, 7), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(80, 7), QColor(0, 0, 255));
    // Below it the 12 % fill, then the first stripe from 6 + 2 + 3 = 11 to 15.
    const QColor fill = image.pixelColor(30, 9);
    EXPECT_EQ(fill.red(), 255);
    EXPECT_NEAR(fill.green(), 255 * 0.88, 2);
    const QColor stripe = image.pixelColor(30, 13);
    EXPECT_LT(stripe.green(), fill.green() - 40);
    EXPECT_EQ(image.pixelColor(30, 10), fill);
    // Outside the block nothing is drawn.
    EXPECT_EQ(image.pixelColor(30, 3), QColor(Qt::white));
}

// ---- the lists a card and its marks draw

// What a list model announced: row inserts, removes, resets and data changes.
struct RowSignals {
    int inserted = 0, removed = 0, reset = 0, changed = 0;
    explicit RowSignals(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this] { ++inserted; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this] { ++removed; });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++reset; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, [this] { ++changed; });
    }
    int total() const { return inserted + removed + reset + changed; }
};

sdk::UserBrief user(std::string id) {
    sdk::UserBrief u;
    u.id = id;
    u.display_name = "Person " + id;
    return u;
}

std::vector<std::string> attribute_ids(const board::CardLists& lists) {
    std::vector<std::string> ids;
    for (const auto& row : lists.attribute_model().records()) ids.push_back(row.id);
    return ids;
}

// A card drawn again with another title keeps its chips and avatars untouched; a new attribute
// is one insert, a recoloured one one change, and at most four assignees show.
TEST(CardLists, ARedrawnCardKeepsItsRowsAndAChangedListChangesOnlyItsRows) {
    const QDate today(2026, 3, 2);
    sdk::Task task;
    task.id = "t1";
    task.title = "One";
    task.attributes = std::vector<sdk::TaskType>{{"a", "Bug", std::nullopt, "#E5484D", "#FFFFFF"},
                                                 {"b", "Docs", std::nullopt, "#3984FF", "#FFFFFF"}};
    task.assignees = std::vector{user("u1"), user("u2")};
    const auto draw = [&](board::CardLists& lists) {
        lists.set_card(board::CardView(board::TaskCard::from_task(task, false, false), today));
    };
    board::CardLists lists;
    draw(lists);
    ASSERT_EQ(attribute_ids(lists), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(lists.avatar_model().rowCount(), 2);
    EXPECT_EQ(lists.card().attribute_count(), 2);
    EXPECT_EQ(lists.avatar_model().at(1).id, "u2");
    EXPECT_TRUE(lists.avatar_model().at(1).avatar.ring);

    RowSignals attributes(lists.attributes());
    RowSignals avatars(lists.avatars());
    int cards = 0;
    QObject::connect(&lists, &board::CardLists::card_changed, [&] { ++cards; });

    task.title = "Renamed";
    draw(lists);
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(attributes.total(), 0);
    EXPECT_EQ(avatars.total(), 0);

    task.attributes->insert(task.attributes->begin() + 1, {"c", "New", std::nullopt, "#16A878", "#FFFFFF"});
    draw(lists);
    EXPECT_EQ(attribute_ids(lists), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(attributes.inserted, 1);
    EXPECT_EQ(attributes.removed + attributes.reset + attributes.changed, 0);

    (*task.attributes)[2].color = "#F6B100";
    draw(lists);
    EXPECT_EQ(attributes.changed, 1);
    EXPECT_EQ(lists.attribute_model().at(2).chip.color.rgb(), QColor("#F6B100").rgb());

    task.assignees = std::vector{user("u1"), user("u2"), user("u3"), user("u4"), user("u5")};
    draw(lists);
    EXPECT_EQ(lists.avatar_model().rowCount(), 4);
    EXPECT_EQ(avatars.inserted, 1);  // u3 and u4, as one run
    EXPECT_EQ(avatars.removed + avatars.reset, 0);

    task.attributes.reset();
    task.assignees.reset();
    draw(lists);
    EXPECT_EQ(lists.attribute_model().rowCount(), 0);
    EXPECT_EQ(lists.avatar_model().rowCount(), 0);
    EXPECT_EQ(lists.card().avatar_count(), 0);
}

// The dots of the people in a task: five at most, in their order; the same dots again change
// nothing, and one person going away changes that row alone.
TEST(PeopleDots, FiveAtMostAndAChangeOfOnePersonChangesOneRow) {
    std::vector<presence::PresentPerson> people;
    for (const char* id : {"p1", "p2", "p3", "p4", "p5", "p6"}) people.push_back({user(id), "t1", presence::State::Active});
    people[1].user.is_agent = true;
    const board::PersonDots dots = board::person_dots(people);
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_EQ(dots.front().id, "p1");
    EXPECT_EQ(dots.back().id, "p5");
    EXPECT_TRUE(dots[1].is_agent);
    EXPECT_EQ(dots[0].color, avatar::user_color(people[0].user));
    EXPECT_TRUE(board::person_dots({}).empty());

    board::PeopleDots shown;
    shown.set_dots(QVariant::fromValue(dots));
    ASSERT_EQ(shown.row_model().rowCount(), 5);
    RowSignals rows(shown.rows());
    int changes = 0;
    QObject::connect(&shown, &board::PeopleDots::dots_changed, [&] { ++changes; });
    shown.set_dots(QVariant::fromValue(board::person_dots(people)));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rows.total(), 0);

    people[2].state = presence::State::Away;
    shown.set_dots(QVariant::fromValue(board::person_dots(people)));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rows.changed, 1);
    EXPECT_EQ(rows.inserted + rows.removed + rows.reset, 0);
    EXPECT_TRUE(shown.row_model().at(2).away);
    // Anything but dots shows none.
    shown.set_dots(QVariant(QStringLiteral("dots")));
    EXPECT_EQ(shown.row_model().rowCount(), 0);
}

}  // namespace
