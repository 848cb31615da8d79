// The minimap, the task overlay's layout and resize, the table sort, the column adder's picture,
// the composer's serial, the column delete dialog and the board's priority dial.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryFile>

#include <string>
#include <vector>

#include "board/column_adder.h"
#include "board/column_delete.h"
#include "board/minimap.h"
#include "board/board_dial.h"
#include "board/table_rows.h"
#include "board/task_composer.h"
#include "board/task_overlay.h"

using namespace std::chrono_literals;

namespace {

// Every instant the overlay tests use is this one plus an offset and is passed in explicitly, so
// animation times are exact and no test has to wait.
const animation::Instant t0{std::chrono::seconds(1000)};

// ---- minimap

TEST(Minimap, OnlyWhenTheRowOverflowsByAPixel) {
    // The last field of the row is the overflow, the content width beyond the visible part. At 0.9
    // there is no minimap, at exactly 1 there is.
    EXPECT_FALSE(minimap::shown({0, 1000, 0, 0.9f}));
    EXPECT_TRUE(minimap::shown({0, 1000, 0, 1}));
    // A press needs a minimap to land on: with half a pixel of overflow it yields nothing, so
    // callers must check before using the result.
    EXPECT_FALSE(minimap::press({0, 1000, 0, 0.5f}, 1, 900).has_value());
}

TEST(Minimap, BlocksFrameAndStripes) {
    // 1000 visible of 1680 content: ratio 168 / 1680 = 0.1; minimap from x 100 + 1000 − 20 − 168.
    const minimap::Row row{100, 1000, -200, 680};
    const auto m = minimap::metrics(row, 1);
    EXPECT_FLOAT_EQ(m.ratio, 0.1f);
    EXPECT_FLOAT_EQ(m.left, 912);
    const auto block = minimap::block(row, 1, 412, 300, 12);
    EXPECT_FLOAT_EQ(block.left, 51.2f);  // (412 − 100 + 200) × 0.1
    EXPECT_FLOAT_EQ(block.width, 30);
    // Twelve is the task count passed in, yet nine stripes come out, so the stripe count is not
    // simply the task count. An empty column gets none.
    EXPECT_EQ(block.stripes, 9u);
    EXPECT_EQ(minimap::block(row, 1, 412, 300, 0).stripes, 0u);
    const auto frame = minimap::frame(row, 1);
    // The frame is the visible part scaled by the ratio: the scrolled distance 200 × 0.1 gives its
    // left edge and the visible 1000 × 0.1 its width.
    EXPECT_FLOAT_EQ(frame.left, 20);
    EXPECT_FLOAT_EQ(frame.width, 100);
}

TEST(Minimap, APressInsideTheFrameKeepsItUnderThePointerAndOutsideCentresIt) {
    const minimap::Row row{100, 1000, -200, 680};
    // Frame spans local 20..120, i.e. window 932..1032.
    const auto inside = minimap::press(row, 1, 962);
    ASSERT_TRUE(inside.has_value());
    // The grab is the pointer's distance from the frame's left edge: 962 − 912 is local 50, and
    // the frame starts at 20, which leaves 30.
    EXPECT_FLOAT_EQ(inside->grab, 30);
    EXPECT_FLOAT_EQ(inside->offset, -200);  // no jump
    minimap::Row moved = row;
    // The grab from the press has to be handed back on every move. Local 55 minus grab 30 puts the
    // frame at 25, and 25 / 0.1 gives offset −250; without the grab the frame's left edge would
    // jump to the pointer.
    moved.offset = minimap::scroll_to(row, 1, 962 + 5, inside->grab);
    EXPECT_FLOAT_EQ(moved.offset, -250);  // 5 minimap pixels are 50 content pixels

    const auto outside = minimap::press(row, 1, 1062);  // local 150: frame centred there
    ASSERT_TRUE(outside.has_value());
    EXPECT_FLOAT_EQ(outside->grab, 50);
    // Offsets run from 0 down to minus the overflow. Centring a frame of width 100 on local 150
    // puts its left edge at 100, which asks for −1000, but the row overflows by 680 only.
    EXPECT_FLOAT_EQ(outside->offset, -680);  // 1000 wanted, clamped to the end
    // Local 0 lies left of the frame, which starts at 20, so this press centres too; the frame
    // would begin at −50, and the offset stops at 0.
    EXPECT_FLOAT_EQ(minimap::press(row, 1, 912)->offset, 0);  // clamped to the start
}

// ---- task overlay

struct FakeRail final : task_overlay::Rail {
    float width = 240;
    bool is_expanded = true;
    bool is_folded = false;
    float width_now() const override { return width; }
    bool expanded() const override { return is_expanded; }
    bool folded() const override { return is_folded; }
    void animate_to_collapsed() override {
        // Folding applies only to an expanded rail that is not folded yet, so repeated calls
        // during a drag leave it as it is.
        if (is_expanded && !is_folded) {
            is_folded = true;
            width = 64;
        }
    }
    void animate_to_expanded() override {
        // The width is restored only when the rail was folded; a test that sets its own width
        // keeps it across a call that has nothing to unfold.
        if (is_folded) width = 240;
        is_folded = false;
    }
};

TEST(TaskOverlay, OpensAtTheStoredWidthNeverBelowTheMinimumAndSlidesIn) {
    auto narrow = task_overlay::TaskOverlay::open(300, 1.5f, t0);
    // The minimum grows with the scale: 420 × 1.5 = 630, which replaces the stored 300.
    EXPECT_FLOAT_EQ(narrow.width, 630);
    auto overlay = task_overlay::TaskOverlay::open(680, 1, t0);
    const auto start = overlay.layout(t0, 1200, false);
    EXPECT_FLOAT_EQ(start.fade, 0);
    EXPECT_FLOAT_EQ(start.x, 1200);  // off the right edge
    const auto open = overlay.layout(t0 + 380ms, 1200, false);
    EXPECT_FLOAT_EQ(open.fade, 1);
    // The panel is docked to the right edge of the area, so at rest x is 1200 − 680 = 520.
    EXPECT_FLOAT_EQ(open.x, 520);
    EXPECT_FLOAT_EQ(open.width, 680);
    // Docking right would give 500 − 680 = −180; x is held at 0 so that the panel's left side
    // stays in view.
    EXPECT_FLOAT_EQ(overlay.layout(t0 + 380ms, 500, false).x, 0);  // area narrower than the panel
    EXPECT_TRUE(overlay.is_animating(t0 + 379ms));
    EXPECT_FALSE(overlay.is_animating(t0 + 380ms));
    EXPECT_FLOAT_EQ(overlay.layout(t0, 1200, true).x, 520);  // low vision: at its end at once
}

TEST(TaskOverlay, ClosingSlidesOutAndEndsAfterTwoHundredMilliseconds) {
    FakeRail rail;
    auto overlay = task_overlay::TaskOverlay::open(680, 1, t0);
    overlay.begin_close(rail, t0 + 1s);
    // Had the second call restarted the close, it would end at 1300 ms and the check at 1200 ms
    // would fail.
    overlay.begin_close(rail, t0 + 1100ms);  // a second call changes nothing
    EXPECT_EQ(overlay.closing_at, t0 + 1s);
    EXPECT_FALSE(overlay.closed(t0 + 1199ms));
    EXPECT_TRUE(overlay.closed(t0 + 1200ms));
    const auto gone = overlay.layout(t0 + 1200ms, 1200, false);
    EXPECT_FLOAT_EQ(gone.fade, 0);
    EXPECT_FLOAT_EQ(gone.x, 1200);
    EXPECT_FLOAT_EQ(task_overlay::scrim_alpha(1), 0.3f);
}

// One pointer position of a resize drag and what must follow from it. The width is the panel's
// stored width, which keeps its opening value of 680 in the cases that go full.
struct ResizeCase {
    const char* name;
    float pointer;
    bool full;
    float width;
    bool folded;
};

class OverlayResize : public testing::TestWithParam<ResizeCase> {};

// W 1440 with an expanded rail of 240 at scale 1.
TEST_P(OverlayResize, FollowsThePointerAndTheRail) {
    const auto& c = GetParam();
    FakeRail rail;
    auto overlay = task_overlay::TaskOverlay::open(680, 1, t0);
    // The docked width is the window width minus the pointer, rounded to a whole pixel and held at
    // 420 or more: 1440 − 700.4 = 739.6 becomes 740, while 1440 − 1300 = 140 becomes 420. With the
    // rail at 240, pointer 279 still switches to full width and 280 docks at 1160.
    overlay.resize_to(rail, c.pointer, 1440, 1, t0 + 1s);
    EXPECT_EQ(overlay.full, c.full);
    EXPECT_FLOAT_EQ(overlay.width, c.width);
    EXPECT_EQ(rail.is_folded, c.folded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OverlayResize,
    testing::Values(ResizeCase{"docked", 700.4f, false, 740, false},
                    ResizeCase{"never_below_the_minimum", 1300, false, 420, false},
                    ResizeCase{"near_the_rail_full_width", 279, true, 680, false},
                    ResizeCase{"just_beyond_near", 280, false, 1160, false},
                    ResizeCase{"into_the_rail_folds_it", 208, true, 680, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskOverlay, AFoldedRailUnfoldsBeyond264AndAFullResizeStoresTheContentWidth) {
    FakeRail rail;
    auto overlay = task_overlay::TaskOverlay::open(680, 1, t0);
    overlay.resize_to(rail, 100, 1440, 1, t0 + 1s);
    ASSERT_TRUE(rail.is_folded);
    overlay.resize_to(rail, 250, 1440, 1, t0 + 1100ms);  // still within 264: stays full
    EXPECT_TRUE(overlay.full);
    EXPECT_TRUE(rail.is_folded);
    // While full, the panel covers everything beside the rail, so the width to store is the window
    // less the folded rail's 64, not the docked width of 680.
    EXPECT_FLOAT_EQ(overlay.end_resize(rail, 1440, 1), 1440 - 64);
    overlay.resize_to(rail, 600, 1440, 1, t0 + 1200ms);
    EXPECT_FALSE(rail.is_folded);
    EXPECT_FALSE(overlay.full);
    // The pointer is now far enough out to dock again: 1440 − 600 = 840. The rail unfolds in the
    // same step, which changes the area the panel is laid out in.
    EXPECT_FLOAT_EQ(overlay.width, 840);
    // The base jumped: the shift glides the panel from where it was to its new place.
    EXPECT_TRUE(overlay.shift.running_at(t0 + 1200ms));
    // By now the opening slide and the shift have both run out, so x is the plain docked position.
    // The area of 1200 is the window less the unfolded rail's 240.
    EXPECT_FLOAT_EQ(overlay.layout(t0 + 1500ms, 1200, false).x, 1200 - 840);
}

TEST(TaskOverlay, ToggleFullRemembersTheDockedWidth) {
    FakeRail rail;
    auto overlay = task_overlay::TaskOverlay::open(700, 1, t0);
    overlay.toggle_full(rail, 1440, 1, t0 + 1s);
    EXPECT_TRUE(overlay.full);
    // The docked width is kept aside when going full and cleared on the way back, so a value here
    // means there is a width to return to.
    EXPECT_EQ(overlay.saved_width, 700.0f);
    EXPECT_TRUE(rail.is_folded);
    overlay.toggle_full(rail, 1440, 1, t0 + 2s);
    EXPECT_FALSE(overlay.full);
    EXPECT_FALSE(overlay.saved_width.has_value());
    EXPECT_FLOAT_EQ(overlay.width, 700);
    EXPECT_FALSE(rail.is_folded);
}

// ---- table sort

table_rows::Row row(std::string id, std::string title, long long priority, std::size_t column,
                    std::optional<std::string> end = std::nullopt) {
    return table_rows::Row{std::move(id), std::move(title), "r" + std::to_string(column), priority, std::nullopt,
                           std::move(end), column};
}

// Reduces rows to their ids, so a failed comparison prints the order instead of whole rows.
std::vector<std::string> ids(const std::vector<table_rows::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.task_id);
    return out;
}

TEST(TableSort, TiesKeepTheBoardOrderAndReverseWithItWhenDescending) {
    const std::vector<table_rows::Row> board{row("a", "Écrire", 5, 0), row("b", "alpha", 5, 0),
                                             row("c", "beta", 9, 1, "2026-01-02"), row("d", "Ápple", 0, 1, "2026-01-01")};
    auto rows = board;
    table_rows::Sort sort;
    sort.click(table_rows::SortKey::Priority);
    // The first click on priority starts descending, while title below starts ascending. A further
    // click on the same key flips the direction.
    EXPECT_TRUE(sort.descending);
    table_rows::sort(rows, sort);
    // a and b tie at priority 5. Descending reverses ties as well, so b comes before a.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"c", "b", "a", "d"}));
    sort.click(table_rows::SortKey::Priority);
    EXPECT_FALSE(sort.descending);
    // The rows are not reset first: they go in as c, b, a, d, yet a must come out before b. Ties
    // therefore follow the board order and not the order of the vector passed in.
    table_rows::sort(rows, sort);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"d", "a", "b", "c"}));

    sort.click(table_rows::SortKey::Title);
    EXPECT_FALSE(sort.descending);
    // Starting from the board again keeps this result independent of the sorts before it.
    rows = board;
    table_rows::sort(rows, sort);
    // Lower case compared bytewise: "alpha" < "beta" < "ápple" < "écrire".
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"b", "c", "d", "a"}));

    sort.click(table_rows::SortKey::Due);
    rows = board;
    table_rows::sort(rows, sort);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"d", "c", "a", "b"}));  // undated last, board order

    sort.click(table_rows::SortKey::Status);
    sort.click(table_rows::SortKey::Status);
    EXPECT_TRUE(sort.descending);
    rows = board;
    table_rows::sort(rows, sort);
    // Status sorts by column position: descending puts column 1 before column 0 and reverses the
    // tasks within each, which turns the board order fully round.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"d", "c", "b", "a"}));
}

// ---- column adder

bool xml_well_formed(const std::string& text) {
    QTemporaryFile file;
    if (!file.open()) return false;
    file.write(text.data(), qint64(text.size()));
    // Closing flushes the bytes before another process opens the file by name. The file itself
    // stays on disk until the object is destroyed.
    file.close();
    QProcess lint;
    lint.start("xmllint", {"--noout", file.fileName()});
    lint.waitForFinished();
    // An exit code means something only after a normal exit, so both are checked.
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

TEST(ColumnAdder, PictureNumbersAtScaleOneAndFractionalScales) {
    const auto one = column_adder::label_metrics(80.2f, 1);
    // The width is 1.25 times the font size, rounded up: 1.25 × 13 = 16.25 gives 17. The height is
    // the measured label length 80.2, rounded up to 81.
    EXPECT_EQ(column_adder::number(one.width), "17");
    EXPECT_EQ(column_adder::number(one.baseline), "4");
    EXPECT_EQ(column_adder::number(one.height), "81");
    // 13 × 1.1 is not exact in floating point; the text must still read 14.3, and whole values
    // above carry no decimal point.
    EXPECT_EQ(column_adder::number(column_adder::label_metrics(80, 1.1f).size), "14.3");
    EXPECT_EQ(column_adder::svg("New column", one),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"17\" height=\"81\" viewBox=\"0 0 17 81\">"
              "<text transform=\"translate(4) rotate(90)\" font-family=\"Onest, sans-serif\" font-size=\"13\" "
              "font-weight=\"500\" textLength=\"81\" lengthAdjust=\"spacingAndGlyphs\">New column</text></svg>");
}

TEST(ColumnAdder, EscapesAmpersandAndLessThanOnlyAndStaysWellFormed) {
    // The ampersand of an entity already in the label is escaped too, since the label is plain
    // text. The ampersand that escaping "<" brings in must not be escaped again, or "<b" would end
    // up as "&amp;lt;b".
    EXPECT_EQ(column_adder::escape("a&lt;<b>\"'"), "a&amp;lt;&lt;b>\"'");
    for (const char* label : {"Tom & Jerry", "a < b", "x > y \"quoted\" 'q'", "Новая колонка", "&amp;"}) {
        const auto text = column_adder::svg(label, column_adder::label_metrics(60, 1.25f));
        EXPECT_TRUE(xml_well_formed(text)) << text;
    }
}

// The picture reads back as what it was made from: the label as it reads, the numbers, the
// first family; anything else is no picture.
TEST(ColumnAdder, ThePictureReadsBackAsItsLabelAndNumbers) {
    const auto m = column_adder::label_metrics(80.2f, 1.1f);
    for (const char* label : {"New column", "Tom & Jerry", "a < b", "x > y \"q\" 'q'", "&amp;"}) {
        const auto picture = column_adder::read_picture(column_adder::svg(label, m));
        ASSERT_TRUE(picture.has_value()) << label;
        // The label "&amp;" shows that exactly one level of escaping is undone: it must come back
        // as those five characters, not as a lone ampersand.
        EXPECT_EQ(picture->text, QString::fromUtf8(label));
        EXPECT_FLOAT_EQ(picture->width, 18);  // ceil(1.25 × 14.3)
        EXPECT_FLOAT_EQ(picture->height, 81);
        EXPECT_FLOAT_EQ(picture->text_length, 81);
        EXPECT_FLOAT_EQ(picture->x, 4);
        EXPECT_FLOAT_EQ(picture->size, 14.3f);
        EXPECT_EQ(picture->family, QStringLiteral("Onest"));
        EXPECT_EQ(picture->weight, 500);
    }
    // Valid XML with a size but no text element is refused, as is the cut-off tag after it.
    EXPECT_FALSE(column_adder::read_picture("<svg width=\"17\" height=\"81\"></svg>").has_value());
    EXPECT_FALSE(column_adder::read_picture("<svg width=\"17\"").has_value());
}

// ---- composer

TEST(Composer, ALateCloseNeverRemovesANewerComposer) {
    task_composer::ComposerState state;
    EXPECT_TRUE(state.open("c1"));
    EXPECT_FALSE(state.open("c1"));  // already open there: focus only
    // Closing only marks the composer and returns its serial; it is removed when finish is called
    // with that same serial. In between it takes no submit.
    const auto closing = state.close();
    ASSERT_TRUE(closing.has_value());
    EXPECT_FALSE(state.accepts_submit());
    EXPECT_FALSE(state.close().has_value());  // already closing
    EXPECT_TRUE(state.open("c1"));            // a fresh composer in the same column
    const auto serial = state.composer()->serial;
    EXPECT_NE(serial, *closing);
    // The column is "c1" both times, so only the serial tells the old composer from the new one.
    // Matching by column would remove the composer just opened.
    EXPECT_FALSE(state.finish(*closing));  // the earlier close runs out: nothing happens
    EXPECT_TRUE(state.accepts_submit());
    EXPECT_TRUE(state.open("c2"));  // moves to another column with a new serial
    EXPECT_NE(state.composer()->serial, serial);
    const auto last = state.close();
    EXPECT_TRUE(state.finish(*last));
    EXPECT_FALSE(state.composer().has_value());
}

// ---- column delete

using column_delete::ColumnInfo;
using column_delete::State;

// The two numbers are the server's count, which may be unknown, and the count of loaded tasks. The
// columns differ on purpose: a has both in agreement, b has no server count, and c has a server
// count of 0 with 4 tasks loaded.
std::vector<ColumnInfo> three_columns() {
    return {ColumnInfo{"a", "Todo", 3, 3, std::nullopt}, ColumnInfo{"b", "Doing", std::nullopt, 2, std::nullopt},
            ColumnInfo{"c", "Done", 0, 4, std::nullopt}};
}

TEST(ColumnDelete, InitialTarget) {
    auto columns = three_columns();
    EXPECT_EQ(column_delete::initial_target(columns, "a"), "b");
    // The last column gets its neighbour b and not the first other column, which would be a.
    EXPECT_EQ(column_delete::initial_target(columns, "c"), "b");
    columns[2].task_move = column_delete::TaskMove{"a", false, 4, 4};
    // A move recorded on the column decides the target ahead of its position, though its flag says
    // it is no longer running.
    EXPECT_EQ(column_delete::initial_target(columns, "c"), "a");  // even a finished move
    EXPECT_EQ(column_delete::initial_target(std::vector<ColumnInfo>{{"a", "Only", 0, 0, std::nullopt}}, "a"),
              std::nullopt);
    // No column list at all gives no target, the same answer as for a column that has no other
    // beside it.
    EXPECT_EQ(column_delete::initial_target(std::nullopt, "a"), std::nullopt);
}

// One input to the dialog's view with the state, buttons and progress in percent it must produce.
struct DeleteCase {
    const char* name;
    std::vector<ColumnInfo> columns;
    const char* column;
    std::optional<std::string> target;
    State state;
    bool move_enabled;
    bool delete_enabled;
    double progress;
};

class ColumnDeleteView : public testing::TestWithParam<DeleteCase> {};

TEST_P(ColumnDeleteView, States) {
    const auto& c = GetParam();
    // A running move keeps the state at Move with both buttons off, even once the count is 0;
    // deletion opens only when the move has ended and the column is empty. Progress is moved over
    // total, so 3 of 4 gives 75, and a total of 0 gives 0 instead of a division by zero.
    const auto view = column_delete::view(c.columns, c.column, c.target);
    EXPECT_EQ(view.state, c.state);
    EXPECT_EQ(view.move_enabled, c.move_enabled);
    EXPECT_EQ(view.delete_enabled, c.delete_enabled);
    EXPECT_DOUBLE_EQ(view.progress, c.progress);
}

// Puts the move on column a and sets its server count separately, so a case can pair a running
// move with a count that has already reached 0.
std::vector<ColumnInfo> with_move(column_delete::TaskMove move, long long count) {
    auto columns = three_columns();
    columns[0].task_move = move;
    columns[0].tasks_count = count;
    return columns;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnDeleteView,
    testing::Values(
        DeleteCase{"gone", three_columns(), "x", "b", State::Gone, false, false, 0},
        DeleteCase{"last_even_empty", {ColumnInfo{"a", "Only", 0, 0, std::nullopt}}, "a", std::nullopt, State::Last,
                   false, false, 0},
        DeleteCase{"move_with_target", three_columns(), "a", "b", State::Move, true, false, 0},
        DeleteCase{"move_without_target", three_columns(), "a", std::nullopt, State::Move, false, false, 0},
        DeleteCase{"target_names_no_column", three_columns(), "a", "zzz", State::Move, true, false, 0},
        DeleteCase{"target_is_the_column_itself", three_columns(), "a", "a", State::Move, true, false, 0},
        DeleteCase{"loaded_count_without_server_count", three_columns(), "b", "a", State::Move, true, false, 0},
        DeleteCase{"server_count_zero_wins", three_columns(), "c", "a", State::Empty, false, true, 0},
        DeleteCase{"running", with_move({"b", true, 3, 4}, 1), "a", "b", State::Move, false, false, 75},
        DeleteCase{"running_reached_zero", with_move({"b", true, 4, 4}, 0), "a", "b", State::Move, false, false, 100},
        DeleteCase{"running_total_zero", with_move({"b", true, 2, 0}, 0), "a", "b", State::Move, false, false, 0},
        DeleteCase{"finished_and_empty", with_move({"b", false, 4, 4}, 0), "a", "b", State::Empty, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnDelete, TargetLabelFallsBackWhenTheTargetIsGone) {
    EXPECT_EQ(column_delete::view(three_columns(), "a", "c").target_name, "Done");
    EXPECT_FALSE(column_delete::view(three_columns(), "a", "zzz").target_name.has_value());
    const auto running = column_delete::view(with_move({"b", true, 2, 0}, 0), "a", "b");
    // The raw numbers pass through unchanged even where the total of 0 makes the progress 0.
    EXPECT_EQ(running.moved, 2);
    EXPECT_EQ(running.total, 0);
}

// ---- priority dial

TEST(BoardDial, CommitsOnlyChangesAndZeroCloses) {
    board_dial::BoardDial dial;
    dial.open("t1", {100, 100}, 4);
    // Straight up from the centre is the middle of the arc: 5.
    EXPECT_TRUE(dial.press({100, 40}));
    EXPECT_FALSE(dial.move({100, 41}));
    auto commit = dial.release();
    // Releasing compares the picked value with the committed one; 5 differs from 4, so it is sent
    // and becomes the new committed value.
    EXPECT_TRUE(commit.send);
    EXPECT_FALSE(commit.close);
    EXPECT_EQ(dial.committed(), 5);
    EXPECT_FALSE(dial.release().send);  // no press since
    // 5 is already committed, so nothing is sent and the dial stays open.
    EXPECT_FALSE(dial.commit(5).send);
    EXPECT_TRUE(dial.dial().has_value());
    commit = dial.commit(0);
    EXPECT_TRUE(commit.send);
    // Zero is sent like any other change but also closes the dial, so its state is gone right
    // after the call.
    EXPECT_TRUE(commit.close);
    EXPECT_FALSE(dial.dial().has_value());
    // The anchor is measured from the card's top left corner: at scale 2 it lies 56 to the right
    // and 40 below, 10 + 56 = 66 and 20 + 40 = 60.
    EXPECT_EQ(board_dial::anchor_on_card({10, 20, 300, 100}, 2), QPointF(66, 60));
}

}  // namespace
