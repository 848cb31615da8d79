// The editor's views without a window: styled runs and chips, display offsets against QTextLayout,
// spacing and markers, local and remote selections, the painted ranges, the editor entity's
// content, blink, focus and editing-mode rules, and the block layout cache.

#include <cmath>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "helpers.h"
#include "i18n.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "rich_text/block_view.h"
#include "rich_text/editor_view.h"
#include "rich_text/unicode.h"

using namespace rich_text;
using namespace rt_test;

namespace {

// Follows a document from JSON to what is painted. Blocks are parsed from JSON, styled_runs()
// turns a block into display text with runs and chips, BlockTextLayout places that text and maps
// offsets, and RichTextArea keeps one item per block in step with a RichEditor each time sync() is
// called. The Editor fixture adds a hand-driven blink clock and a log of events for the focus and
// editing rules. Fonts, theme, interface language and the dialog count are process-wide, so main()
// loads the first two before the tests run, and a test that changes such state puts it back.
const Palette palette;
// Takes its colour from the palette above, so it has to stay below it: constants in one file are
// initialized in order. Both are built before main() runs and therefore don't depend on the loaded
// theme.
const BaseFont paragraph_font{QStringLiteral("Onest"), 400, palette.foreground};

// Scales the alpha the colour already has instead of replacing it: an opaque colour with 0.5 gives
// half alpha, a half transparent one gives a quarter.
QColor alpha(QColor c, double f) {
    c.setAlphaF(float(c.alphaF() * f));
    return c;
}

// at() throws on a document without blocks, which fails the test instead of reading past the end.
Block first(const std::string& doc_json) { return blocks(doc_json).at(0); }

// The content is pasted as it stands, so it must be inline nodes in JSON separated by commas. An
// empty string gives an empty content array.
std::string paragraph(const std::string& content) {
    return R"({"type":"doc","content":[{"type":"paragraph","content":[)" + content + "]}]}";
}

// A blink timer driven by hand.
struct HandClock final : BlinkClock {
    // The tick that waits to be fired. Empty means that the clock is stopped, and running() reads
    // nothing else.
    std::function<void()> pending;
    std::chrono::milliseconds interval{0};
    int starts = 0;
    // Starting again replaces the waiting tick, so at most one is pending, as with a single-shot
    // timer that is restarted.
    void start(std::chrono::milliseconds i, std::function<void()> tick) override {
        interval = i;
        pending = std::move(tick);
        ++starts;
    }
    void stop() override { pending = nullptr; }
    bool running() const override { return bool(pending); }
    void fire() {
        // The tick is taken out before it is called, because it may call start() and put the next
        // one in pending. Clearing afterwards would throw that new tick away. On a stopped clock
        // this does nothing.
        auto tick = std::exchange(pending, nullptr);
        if (tick) tick();
    }
};

}  // namespace

// ---- styled runs and chips ----

TEST(StyledRuns, MarksGiveRunsInOrderAndEqualStylesJoin) {
    struct Case {
        const char* name;
        std::string content;
        // Expected runs as pairs of length in bytes and style, in text order.
        std::vector<std::pair<size_t, RunStyle>> runs;
    };
    const RunStyle plain{"Onest", 400, false, palette.foreground};
    RunStyle bold = plain;
    bold.weight = 700;
    RunStyle bold_italic = bold;
    bold_italic.italic = true;
    // A link brings its own colour and a one pixel underline at half alpha. The case below adds an
    // underline mark to the same text and still expects this decoration.
    RunStyle link_underlined = plain;
    link_underlined.color = palette.link;
    link_underlined.underline = Decoration{1, alpha(palette.link, 0.5)};
    RunStyle code = plain;
    code.family = "JetBrains Mono";
    code.background = palette.muted_background;
    RunStyle struck = plain;
    struck.strike = Decoration{};
    const std::vector<Case> cases = {
        {"bold middle word",
         R"({"type":"text","text":"a "},{"type":"text","text":"b","marks":[{"type":"bold"}]},{"type":"text","text":" c"})",
         {{2, plain}, {1, bold}, {2, plain}}},
        {"bold and italic together",
         R"({"type":"text","text":"xy","marks":[{"type":"bold"},{"type":"italic"}]})",
         {{2, bold_italic}}},
        {"link with underline takes the link's half-alpha underline",
         R"({"type":"text","text":"go","marks":[{"type":"underline"},{"type":"link","attrs":{"href":"https://a.b"}}]})",
         {{2, link_underlined}}},
        {"inline code and strike",
         R"({"type":"text","text":"k","marks":[{"type":"code"}]},{"type":"text","text":"s","marks":[{"type":"strike"}]})",
         {{1, code}, {1, struck}}},
    };
    for (const Case& c : cases) {
        // Marks are kept per character, so neighbours of equal style have to be joined: "a " is
        // two characters but is expected as one run of length 2.
        const BlockRuns runs = styled_runs(first(paragraph(c.content)), paragraph_font, palette, std::nullopt, "");
        // Stops the test on a wrong count, as the loop below indexes the actual runs by the
        // expected ones.
        ASSERT_EQ(runs.runs.size(), c.runs.size()) << c.name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(runs.runs[i].length, c.runs[i].first) << c.name << " run " << i;
            EXPECT_EQ(runs.runs[i].style, c.runs[i].second) << c.name << " run " << i;
        }
        EXPECT_FALSE(runs.placeholder);
    }
}

TEST(StyledRuns, CompositionUnderlinesInTheTextColourOverALinkUnderline) {
    const Block block = first(paragraph(
        R"({"type":"text","text":"ab"},{"type":"text","text":"cd","marks":[{"type":"link","attrs":{"href":"https://a.b"}}]})"));
    // The composed range from 1 to 3 covers "bc" and so crosses the border between plain and
    // linked text. Both runs are cut in two, which gives four runs of one byte each.
    const BlockRuns runs = styled_runs(block, paragraph_font, palette, ByteRange{1, 3}, "");
    ASSERT_EQ(runs.runs.size(), 4u);  // a | b (composed) | c (composed link) | d (link)
    EXPECT_FALSE(runs.runs[0].style.underline);
    EXPECT_EQ(runs.runs[1].style.underline, Decoration{});
    EXPECT_EQ(runs.runs[2].style.color, palette.link);
    EXPECT_EQ(runs.runs[2].style.underline, Decoration{});  // own colour, not the link's tint
    EXPECT_EQ(runs.runs[3].style.underline, (Decoration{1, alpha(palette.link, 0.5)}));
}

TEST(StyledRuns, ChipsShowLabelsAndMapDisplayOffsets) {
    struct Case {
        const char* name;
        // The atom as JSON, set between "a" and "b" so that the offsets before and after it can be
        // checked.
        std::string node;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"mention with label", R"({"type":"mention","attrs":{"id":"u1","label":"Bob"}})", "@Bob"},
        {"mention with id only", R"({"type":"mention","attrs":{"id":"u1"}})", "@u1"},
        {"mention without attrs", R"({"type":"mention","attrs":{}})", "@"},
        {"emoji with a name", R"({"type":"emoji","attrs":{"name":"tada"}})", ":tada:"},
        {"emoji without a name", R"({"type":"emoji","attrs":{}})", "\u25C6"},
        {"other atom", R"({"type":"hashtag","attrs":{"id":"x"}})", "\u25C6"},
    };
    for (const Case& c : cases) {
        const Block block = first(paragraph(R"({"type":"text","text":"a"},)" + c.node + R"(,{"type":"text","text":"b"})"));
        // In the block's text an atom is one U+FFFC character, three bytes long. The literal is
        // split before the "b", which would otherwise be read as another hex digit of the escape.
        ASSERT_EQ(block.text, "a\xEF\xBF\xBC" "b") << c.name;
        const BlockRuns runs = styled_runs(block, paragraph_font, palette, std::nullopt, "");
        EXPECT_EQ(runs.text, "a" + c.label + "b") << c.name;
        ASSERT_EQ(runs.chips.size(), 1u) << c.name;
        EXPECT_EQ(runs.chips[0], (ChipSpan{1, 1, c.label.size()})) << c.name;
        // Offsets in the block and in the display text part at the chip. With "@Bob", four bytes,
        // offset 1 stays 1, offset 4 behind the three-byte atom becomes 5, and the end at 5
        // becomes 6.
        EXPECT_EQ(runs.display_offset(1), 1u) << c.name;
        EXPECT_EQ(runs.display_offset(4), 1 + c.label.size()) << c.name;  // right after the atom
        EXPECT_EQ(runs.display_offset(5), 2 + c.label.size()) << c.name;
        // Run 0 is the "a" before the chip, so run 1 is the chip. Its background is the text
        // colour at 12 percent alpha.
        EXPECT_EQ(runs.runs[1].style.color, palette.primary_background) << c.name;
        EXPECT_EQ(runs.runs[1].style.background, alpha(palette.primary_background, 0.12)) << c.name;
    }
}

TEST(StyledRuns, ChipWeightIsAtLeast500AndKeepsAHeadingsWeight) {
    const std::string mention = R"({"type":"mention","attrs":{"id":"u","label":"Ann"}})";
    const Block p = first(paragraph(mention));
    const Block h = first(R"({"type":"doc","content":[{"type":"heading","attrs":{"level":2},"content":[)" + mention + "]}]}");
    // The block's weight is raised to 500 when it is lower: the paragraph's 400 becomes 500, while
    // the heading's 600 stays.
    EXPECT_EQ(styled_runs(p, paragraph_font, palette, std::nullopt, "").runs[0].style.weight, 500);
    EXPECT_EQ(styled_runs(h, {"Onest", 600, palette.foreground}, palette, std::nullopt, "").runs[0].style.weight, 600);
}

TEST(StyledRuns, EmptyBlockShowsThePlaceholderOnlyWhenGiven) {
    const Block empty = Block::make(BlockKind::Paragraph);
    // A heading's font is passed in on purpose: the placeholder must drop to weight 400 and the
    // muted colour instead of taking over 600.
    const BlockRuns shown = styled_runs(empty, {"Onest", 600, palette.foreground}, palette, std::nullopt, "Write…");
    EXPECT_TRUE(shown.placeholder);
    EXPECT_EQ(shown.text, "Write…");
    ASSERT_EQ(shown.runs.size(), 1u);
    EXPECT_EQ(shown.runs[0].style.color, palette.muted_foreground);
    EXPECT_EQ(shown.runs[0].style.weight, 400);
    // The placeholder is only shown, it is not content. The block's single offset still maps to
    // the start, so the caret stands before the placeholder text.
    EXPECT_EQ(shown.display_offset(0), 0u);
    // An empty placeholder string counts as none: no flag, no text and no runs.
    const BlockRuns none = styled_runs(empty, paragraph_font, palette, std::nullopt, "");
    EXPECT_FALSE(none.placeholder);
    EXPECT_TRUE(none.runs.empty());
    EXPECT_TRUE(none.text.empty());
}

// ---- the text layout's offsets ----

TEST(BlockTextLayout, DisplayBytesMapToUtf16WithoutSplittingSurrogatePairs) {
    // "a😀" + chip "@Bob" + "é\nb": the emoji is 4 bytes and 2 UTF-16 units, é 2 bytes and 1 unit.
    const Block block = first(paragraph(
        R"({"type":"text","text":"a😀"},{"type":"mention","attrs":{"id":"u","label":"Bob"}},{"type":"text","text":"é"},{"type":"hardBreak"},{"type":"text","text":"b"})"));
    const BlockRuns runs = styled_runs(block, paragraph_font, palette, std::nullopt, "");
    ASSERT_EQ(runs.text, "a😀@Bobé\nb");
    // A line height of 21.7 and a width of 600, wide enough that only the hard break starts a new
    // row.
    const BlockTextLayout layout(runs, 14, 21.7f, 600);
    struct Case {
        size_t byte;
        int utf16;
    };
    // An offset inside a character maps to that character's start. The emoji covers bytes 1 to 5,
    // so 2 and 4 give unit 1 like byte 1, and byte 5 gives 3. Byte 10 lies inside "é" and gives 7
    // like byte 9.
    for (const Case c : std::vector<Case>{{0, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 3}, {9, 7}, {10, 7}, {11, 8}, {12, 9}, {13, 10}})
        EXPECT_EQ(layout.utf16_at(c.byte), c.utf16) << "byte " << c.byte;
    // The low surrogate of the emoji maps back to the emoji's first byte.
    EXPECT_EQ(layout.byte_at(2), 1u);
    EXPECT_EQ(layout.byte_at(3), 5u);
    EXPECT_EQ(layout.byte_at(10), 13u);
    ASSERT_EQ(layout.lines().size(), 2u);
    // Lengths leave out the line break: bytes 0 to 11 form the first line, the break is byte 11,
    // and "b" is the one byte of the second.
    EXPECT_EQ(layout.lines()[0].length, 11u);
    EXPECT_EQ(layout.lines()[1].length, 1u);
    // Positions: after the emoji lies right of its start; the second logical line is one row down.
    const auto before = layout.position_for(1);
    const auto after = layout.position_for(5);
    const auto second = layout.position_for(12);
    ASSERT_TRUE(before && after && second);
    EXPECT_GT(after->x, before->x);
    EXPECT_FLOAT_EQ(second->y, 21.7f);
    // The text is 13 bytes long, so 13 is the last valid offset and 14 has no position.
    EXPECT_FALSE(layout.position_for(14));
    // Hit-testing every x across the first line lands on character boundaries only.
    for (float x = 0; x < 120; x += 1.5f) {
        // The y of 3 lies in the first row. Offsets 2 to 4 inside the emoji and 10 inside "é" are
        // the ones that must never come back. Between 5 and 9 each byte of "@Bob" is a character
        // of its own.
        const size_t at = layout.closest_boundary(0, x, 3);
        EXPECT_TRUE(at == 0 || at == 1 || at == 5 || at == 9 || at == 11 || (at > 5 && at < 9)) << x << " -> " << at;
    }
}

TEST(BlockTextLayout, RangeRectanglesFollowTheWrappedRows) {
    BlockRuns runs;
    // Three words of 20 letters with spaces at 20 and 41, 62 bytes in all. The second insert
    // counts the first space already.
    runs.text = std::string(60, 'x').insert(20, " ").insert(41, " ");
    runs.runs.push_back({runs.text.size(), RunStyle{"Onest", 400, false, palette.foreground}});
    // The width has to hold one word but not two, so that each word gets a row of its own. The row
    // count is asserted first because everything below rests on it.
    const float width = float(QFontMetricsF(QFont("Onest")).horizontalAdvance(QString(22, 'x')));
    BlockTextLayout layout(runs, 14, 20, width);
    ASSERT_EQ(layout.rows(), 3);
    EXPECT_EQ(layout.range_rects(2, 5, false).size(), 1u);
    // Byte 2 lies in the first row and byte 50 in the third, which starts at 42. The row between
    // is covered over the full width, and each top is the row number times the line height of 20.
    const auto three = layout.range_rects(2, 50, false);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_FLOAT_EQ(float(three[1].left()), 0);
    EXPECT_FLOAT_EQ(float(three[1].width()), width);
    EXPECT_FLOAT_EQ(float(three[1].top()), 20);
    EXPECT_FLOAT_EQ(float(three[2].top()), 40);
    // An end past the 62 bytes gives no rectangles at all instead of being cut to the text.
    EXPECT_TRUE(layout.range_rects(2, 99, false).empty());
    // A range that goes on into the next block reaches the right edge, even from an empty block.
    BlockRuns nothing;
    // With no text the range from 0 to 0 is empty, yet the last argument says that the selection
    // goes on, so one rectangle over the whole row is expected.
    const BlockTextLayout empty(nothing, 14, 20, 300);
    const auto reach = empty.range_rects(0, 0, true);
    ASSERT_EQ(reach.size(), 1u);
    EXPECT_FLOAT_EQ(float(reach[0].right()), 300);
    EXPECT_FLOAT_EQ(float(reach[0].height()), 20);
}

// ---- spacing, markers, fonts ----

TEST(BlockSpacing, DependsOnKindListAndSize) {
    // List items are flattened into the same sequence as other blocks: the first item gives blocks
    // 4 and 5 and the second gives block 6, seven in all.
    const std::vector<Block> list = blocks(R"({"type":"doc","content":[
        {"type":"paragraph"},
        {"type":"heading","attrs":{"level":2}},
        {"type":"paragraph"},
        {"type":"paragraph"},
        {"type":"bulletList","content":[
          {"type":"listItem","content":[{"type":"paragraph"},{"type":"paragraph"}]},
          {"type":"listItem","content":[{"type":"paragraph"}]}]}]})");
    ASSERT_EQ(list.size(), 7u);
    struct Case {
        size_t index;
        float normal;
        const char* what;
    };
    // The space belongs above a block and depends on what comes before it, so the first block has
    // none. Compact uses the normal values, and Large doubles them, for example 14 above a heading
    // becomes 28.
    for (const Case c : std::vector<Case>{{0, 0, "first block"},
                                          {1, 14, "heading after a paragraph"},
                                          {2, 4, "paragraph after a heading"},
                                          {3, 8, "paragraph after a paragraph"},
                                          {4, 8, "first item after a paragraph"},
                                          {5, 2, "second paragraph of an item"},
                                          {6, 4, "second item"}}) {
        EXPECT_EQ(block_spacing(list, c.index, TextSize::Normal), c.normal) << c.what;
        EXPECT_EQ(block_spacing(list, c.index, TextSize::Compact), c.normal) << c.what;
        EXPECT_EQ(block_spacing(list, c.index, TextSize::Large), 2 * c.normal) << c.what;
    }
}

TEST(ListMarkers, BulletsAlternateByListDepthAndNumbersDefaultToOne) {
    // Flattened, this gives six blocks: the item's paragraph, the one in the quoted list, the one
    // in the list nested there, the item's second paragraph, the numbered item and the task.
    const std::vector<Block> list = blocks(R"({"type":"doc","content":[
        {"type":"bulletList","content":[{"type":"listItem","content":[
          {"type":"paragraph"},
          {"type":"blockquote","content":[{"type":"bulletList","content":[{"type":"listItem","content":[
            {"type":"paragraph"},
            {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]}]}]},
          {"type":"paragraph"}]}]},
        {"type":"orderedList","attrs":{"start":3},"content":[{"type":"listItem","content":[{"type":"paragraph"}]}]},
        {"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph"}]}]}]})");
    ASSERT_EQ(list.size(), 6u);
    // One optional number per block, at the same index as the block. The ordered list starts at 3,
    // so its first item gets "3.", and a marker asked for without a number falls back to "1.".
    const auto numbers = list_numbers(list);
    EXPECT_EQ(list_marker(list[0], numbers[0]), QStringLiteral("\u2022"));
    EXPECT_EQ(list_marker(list[1], numbers[1]), QStringLiteral("\u25E6"));  // the quote does not count
    EXPECT_EQ(list_marker(list[2], numbers[2]), QStringLiteral("\u2022"));
    EXPECT_EQ(list_marker(list[3], numbers[3]), QString());  // continuation: indent, no marker
    EXPECT_EQ(list_marker(list[4], numbers[4]), QStringLiteral("3."));
    EXPECT_EQ(list_marker(list[4], std::nullopt), QStringLiteral("1."));
    EXPECT_EQ(list_marker(list[5], numbers[5]), QString());  // a checkbox instead
}

TEST(BlockFonts, SizesByKindAndTextSize) {
    const Block p = Block::make(BlockKind::Paragraph);
    Block h2 = Block::make(BlockKind::Heading);
    // The heading's size goes by this attribute and not by the variable's name: the level tested
    // here is 1, and the next heading has level 4.
    h2.attrs = Json{{"level", 1}};
    Block h3 = Block::make(BlockKind::Heading);
    h3.attrs = Json{{"level", 4}};
    const Block code = Block::make(BlockKind::CodeBlock);
    const Block rule = Block::make(BlockKind::HorizontalRule);
    // The values are family, weight, size in pixels and line height as a factor of the size. A
    // compact paragraph thus gets lines of 13.5 * 1.55 pixels.
    EXPECT_EQ(block_font(p, TextSize::Compact), (BlockFont{"Onest", 400, 13.5f, 1.55f}));
    EXPECT_EQ(block_font(p, TextSize::Large), (BlockFont{"Onest", 400, 16, 1.7f}));
    // A rule has no text but still gets the font values of a normal paragraph.
    EXPECT_EQ(block_font(rule, TextSize::Normal), (BlockFont{"Onest", 400, 14, 1.55f}));
    EXPECT_EQ(block_font(h2, TextSize::Normal), (BlockFont{"Onest", 600, 18, 1.35f}));
    EXPECT_EQ(block_font(h3, TextSize::Large), (BlockFont{"Onest", 600, 17, 1.4f}));
    EXPECT_EQ(block_font(code, TextSize::Compact), (BlockFont{"JetBrains Mono", 400, 12.5f, 1.5f}));
}

// Fractional sizes stay fractional in what is drawn: a compact paragraph (13.5) is narrower than
// a normal one (14) and wider than 13, and so is a remote caret's tag (10.5) between 10 and 11.
TEST(BlockFonts, FractionalPixelSizesAreKeptInTheLaidOutText) {
    BlockRuns runs;
    runs.text = "The quick brown fox jumps over the lazy dog 0123456789";
    runs.runs.push_back({runs.text.size(), {}});
    runs.runs.back().style.family = "Onest";
    // Measures the text as the x of the position after its last byte. The layout width of 5000
    // keeps it on one row, as a wrapped text would give only the width of its last row.
    auto width = [&](float px) {
        const BlockTextLayout layout(runs, px, 2 * px, 5000);
        EXPECT_DOUBLE_EQ(layout.font_px(), px);
        return layout.position_for(runs.text.size())->x;
    };
    for (const float px : {10.5f, 12.5f, 13.5f, 15.5f}) {
        SCOPED_TRACE(px);
        // For 13.5 this compares 13 < 13.5 < 14. Had the size been rounded either way, one of the
        // two comparisons would find equal widths and fail.
        EXPECT_LT(width(std::floor(px)), width(px));
        EXPECT_LT(width(px), width(std::ceil(px)));
    }
    // Hit-testing and highlights use the same scale as the caret.
    const BlockTextLayout layout(runs, 13.5f, 21, 5000);
    const float x = layout.position_for(10)->x;
    // A point just right of offset 10 must come back as 10. It would drift to another letter if
    // hit-testing measured at a different scale than the caret.
    EXPECT_EQ(layout.closest_boundary(0, x + 0.1f, 5), 10u);
    const auto rects = layout.range_rects(4, 9, false);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(float(rects[0].left()), layout.position_for(4)->x);
    EXPECT_FLOAT_EQ(float(rects[0].right()), layout.position_for(9)->x);
    // QFont holds a pixel size as a whole number, so a fractional size needs a second value: the
    // font's size divided by the factor gives the size wanted, as 21 and 2 would give 10.5.
    const auto tag = sized_font("Onest", 10.5);
    EXPECT_DOUBLE_EQ(tag.font.pixelSize() / tag.factor, 10.5);
}

// ---- selections and remote cursors ----

TEST(Selections, LocalAndRemoteRangesPerBlock) {
    BlockRuns runs;
    runs.text = "abcdef";
    // Runs from byte 2 of block 1 to byte 4 of block 3. Block 1 is marked from 2 to its end, block
    // 2 as a whole and block 3 up to 4. The flag in the mark is true where the selection goes on
    // into the next block.
    const Selection across{{1, 2}, {3, 4}};
    EXPECT_FALSE(selection_in_block(across, 0, 6, runs, Qt::blue));
    EXPECT_EQ(selection_in_block(across, 1, 6, runs, Qt::blue), (RangeMark{2, 6, Qt::blue, true}));
    EXPECT_EQ(selection_in_block(across, 2, 6, runs, Qt::blue), (RangeMark{0, 6, Qt::blue, true}));
    EXPECT_EQ(selection_in_block(across, 3, 6, runs, Qt::blue), (RangeMark{0, 4, Qt::blue, false}));
    // Backwards gives the same; a caret gives none; a placeholder block shows none.
    EXPECT_EQ(selection_in_block({{3, 4}, {1, 2}}, 2, 6, runs, Qt::blue), (RangeMark{0, 6, Qt::blue, true}));
    EXPECT_FALSE(selection_in_block(Selection::caret({1, 1}), 1, 6, runs, Qt::blue));
    BlockRuns placeholder;
    placeholder.placeholder = true;
    placeholder.text = "Write";
    // The placeholder shows five letters, but the block's own length is passed as 0, so nothing in
    // it can be selected.
    EXPECT_FALSE(selection_in_block(across, 1, 0, placeholder, Qt::blue));

    // After the name and the colour come the caret and the other end of the selection: Ann's caret
    // is at 3 and her selection reaches back to 1. The other two have both ends at one place.
    const std::vector<RemoteCursor> cursors = {
        {"Ann", "#79747e", {1, 3}, {1, 1}},
        {"Bo", "grey", {2, 0}, {2, 0}},
        {"", "#12345", {1, 5}, {1, 5}},
    };
    const QColor grey(0x79, 0x74, 0x7e);
    // Only carets in the block asked for are returned, in the order of the cursors. Colours that
    // don't parse, such as "grey" and "#12345", fall back to the muted foreground.
    const auto carets = remote_carets(cursors, 1, runs, palette);
    ASSERT_EQ(carets.size(), 2u);
    EXPECT_EQ(carets[0], (CaretMark{"Ann", 3, grey}));
    EXPECT_EQ(carets[1], (CaretMark{"", 5, palette.muted_foreground}));  // not six digits
    EXPECT_EQ(remote_carets(cursors, 2, runs, palette), (std::vector<CaretMark>{{"Bo", 0, palette.muted_foreground}}));
    // The cursor at 5 has nothing selected and gives no range, so Ann's is the only one. Its ends
    // are put in order, and her colour is thinned to 28 percent alpha.
    const auto selections = remote_selections(cursors, 1, 6, runs, palette);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], (RangeMark{1, 3, alpha(grey, 0.28), false}));
}

TEST(Selections, HexColoursParseOnlyAsHashAndSixDigits) {
    EXPECT_EQ(parse_hex_color("#0097b2"), QColor(0x00, 0x97, 0xb2));
    // One input per way to fail: no hash, five digits, seven digits, letters outside hex, a colour
    // name and nothing. A failed parse has to be told apart from black, so the result is empty and
    // not a default colour.
    for (const char* bad : {"0097b2", "#0097b", "#0097b2f", "#zz97b2", "red", ""}) EXPECT_FALSE(parse_hex_color(bad)) << bad;
}

TEST(NodeCards, KnownTypesGetIconsAndTexts) {
    EXPECT_EQ(node_card(json(R"({"type":"agentRequest"})")).icon, "icons/bot.svg");
    EXPECT_EQ(node_card(json(R"({"type":"agentRequest"})")).label, "Agent request");
    EXPECT_EQ(node_card(json(R"({"type":"automationProposal"})")).icon, "icons/workflow.svg");
    EXPECT_EQ(node_card(json(R"({"type":"table"})")).label, "table");
    EXPECT_EQ(node_card(json(R"({"type":"table"})")).icon, "icons/square.svg");
    // A type that is not a string gives an empty label instead of an error. With no node at all,
    // on the next line, the general square icon is still there.
    EXPECT_EQ(node_card(json(R"({"type":3})")).label, "");
    EXPECT_EQ(node_card(std::nullopt).icon, "icons/square.svg");
}

// The card labels follow the interface language; an unknown node keeps its type name in both.
TEST(NodeCards, LabelsFollowTheLanguage) {
    struct Case {
        const char* locale;
        const char* type;
        QString label;
    };
    const std::vector<Case> cases = {
        {"en", "agentRequest", QStringLiteral("Agent request")},
        {"ru", "agentRequest", QStringLiteral("Запрос агента")},
        {"en", "automationProposal", QStringLiteral("Automation proposal")},
        {"ru", "automationProposal", QStringLiteral("Предложение автоматизации")},
        {"ru", "table", QStringLiteral("table")},
    };
    for (const Case& c : cases) {
        // The locale is set for the whole process, and the label is looked up when the card is
        // asked for, so each case can switch it.
        i18n::set_current_locale(c.locale);
        EXPECT_EQ(node_card(json(std::string(R"({"type":")") + c.type + R"("})")).label, c.label) << c.locale << " " << c.type;
    }
    // The other card tests expect English texts. The loop above uses only EXPECT checks, which
    // don't return early, so this line is reached even after a failure.
    i18n::set_current_locale("en");
}

// ---- the editor entity ----

namespace {
// Each test gets a fresh fixture and so a new editor, a stopped clock and an empty event log.
struct Editor : ::testing::Test {
    RichEditor editor{TextSize::Normal, true};
    // Points into the clock that the editor owns after set_blink_clock(), so it is valid while the
    // editor lives and must not be deleted here.
    HandClock* clock = nullptr;
    std::vector<RichEditorEvent> events;
    // This flag and the next are the answers the core gets when it asks about the window and its
    // focus. Tests set them directly to build states that a real window would reach by itself.
    bool window_active = true;
    bool has_focus = false;
    Editor() {
        auto hand = std::make_unique<HandClock>();
        // The plain pointer is taken before the move, after which hand is empty.
        clock = hand.get();
        editor.set_blink_clock(std::move(hand));
        QObject::connect(&editor, &RichEditor::editor_event, [this](RichEditorEvent e) { events.push_back(e); });
        editor.core().window_active = [this] { return window_active; };
        editor.core().has_focus = [this] { return has_focus; };
    }
    void focus(bool on) {
        // The answer is updated before the editor is told, because the editor may ask for it while
        // it handles the change.
        has_focus = on;
        editor.set_focused(on);
    }
};
}  // namespace

TEST_F(Editor, NewEditorHoldsOneEmptyParagraphAndItsBaseline) {
    ASSERT_EQ(editor.document().blocks.size(), 1u);
    EXPECT_EQ(editor.document().blocks[0].kind, BlockKind::Paragraph);
    // A new editor starts with its own empty document as the baseline, which is why it is not
    // unsaved before anything was typed.
    EXPECT_EQ(editor.baseline(), RichDocument::to_json(editor.document().blocks));
    EXPECT_FALSE(editor.unsaved());
    focus(true);
    editor.core().input_replace(std::nullopt, "x");
    EXPECT_TRUE(editor.unsaved());
    // Takes the current content as the new baseline and returns it. The typed "x" stays in the
    // document, which from now on counts as saved.
    EXPECT_EQ(editor.commit_baseline(), editor.baseline());
    EXPECT_FALSE(editor.unsaved());
}

TEST_F(Editor, SetContentChoosesTheSourceClearsHistoryAndRaisesNothing) {
    struct Case {
        const char* name;
        std::optional<Json> json;
        std::string markdown;
        std::string text;
        // Tells the sources apart: the Markdown cases carry bold text and the JSON case does not.
        bool bold;
    };
    const std::vector<Case> cases = {
        {"empty content, markdown shown", json(R"({"type":"doc","content":[]})"), "  **x**  ", "x", true},
        {"json wins", json(paragraph(R"({"type":"text","text":"j"})")), "**m**", "j", false},
        {"both blank", std::nullopt, "   ", "", false},
        {"no content member", json(R"({"type":"doc"})"), "", "", false},
    };
    for (const Case& c : cases) {
        focus(true);
        // Each case starts from a used editor, with a step in the history and a composition "ko"
        // still open. Otherwise the checks for a cleared history and mark would pass without
        // set_content() doing anything.
        editor.core().input_replace(std::nullopt, "typed");
        editor.core().input_replace_and_mark(std::nullopt, "ko", std::nullopt);
        // Typing raised events of its own. They are dropped here so that the log shows only what
        // set_content() raises.
        events.clear();
        editor.set_content(c.json, c.markdown);
        ASSERT_EQ(editor.document().blocks.size(), 1u) << c.name;
        // Trimmed because the blank and padded Markdown sources may leave spaces in the text,
        // which are not what this test is about.
        EXPECT_EQ(unicode::trim(editor.document().blocks[0].text), c.text) << c.name;
        if (c.bold) {
            EXPECT_TRUE(editor.document().blocks[0].chars.at(0).has_mark("bold")) << c.name;
        }
        EXPECT_TRUE(events.empty()) << c.name;
        EXPECT_FALSE(editor.core().marked_range) << c.name;
        // undo() reports whether there was a step to take back, so false means that the history is
        // empty.
        EXPECT_FALSE(editor.core().undo()) << c.name;
        EXPECT_FALSE(editor.unsaved()) << c.name;
    }
}

TEST_F(Editor, CaretShowsAfterEveryChangeAndBlinksOnTheClock) {
    EXPECT_FALSE(editor.caret_visible());
    EXPECT_FALSE(editor.blinking());
    focus(true);
    EXPECT_TRUE(editor.caret_visible());
    ASSERT_TRUE(editor.blinking());
    // The interval the editor asked for. Real time plays no part here, since the test fires each
    // tick itself.
    EXPECT_EQ(clock->interval, std::chrono::milliseconds(530));
    // Each tick flips the caret and starts the clock again, which is why fire() can be called
    // three times in a row.
    clock->fire();
    EXPECT_FALSE(editor.caret_visible());
    clock->fire();
    EXPECT_TRUE(editor.caret_visible());
    clock->fire();
    EXPECT_FALSE(editor.caret_visible());
    // A key press shows it at once and starts the blink over.
    const int starts = clock->starts;
    // The third tick left the caret hidden, so its showing now can only come from the input. The
    // higher start count proves that the blink interval began anew as well.
    editor.core().input_replace(std::nullopt, "a");
    EXPECT_TRUE(editor.caret_visible());
    EXPECT_GT(clock->starts, starts);
    editor.core().run_action("rich_text::MoveLeft");
    EXPECT_TRUE(editor.caret_visible());
    // A tick after the focus went away without an after-change hides the caret and ends.
    editor.core().focused = false;
    // The focus flag was cleared behind the editor's back, so no change handler has stopped the
    // clock. The waiting tick has to notice it and not start another one.
    clock->fire();
    EXPECT_FALSE(editor.caret_visible());
    EXPECT_FALSE(editor.blinking());
}

TEST_F(Editor, CaretHidesWhileReadOnlyAndComesBackWithEditing) {
    focus(true);
    ASSERT_TRUE(editor.blinking());
    // The focus stays on the editor throughout this part, so the editable flag alone stops the
    // blink and brings it back.
    editor.set_editable(false);
    EXPECT_FALSE(editor.caret_visible());
    EXPECT_FALSE(editor.blinking());
    editor.set_editable(true);
    EXPECT_TRUE(editor.caret_visible());
    EXPECT_TRUE(editor.blinking());
    // Made editable again without the focus: no caret.
    focus(false);
    editor.set_editable(false);
    editor.set_editable(true);
    EXPECT_FALSE(editor.caret_visible());
    EXPECT_FALSE(editor.blinking());
}

TEST_F(Editor, ReadOnlyOrNotEditingEditorsNeverShowTheCaret) {
    editor.set_editable(false);
    focus(true);
    EXPECT_FALSE(editor.caret_visible());
    EXPECT_FALSE(editor.blinking());
    RichEditor description(TextSize::Normal, true);
    // This editor has an editing mode that nobody has started. It is focused and editable, and
    // still shows no caret until editing begins.
    description.set_has_editing_mode(true);
    description.set_focused(true);
    EXPECT_FALSE(description.caret_visible());
    EXPECT_FALSE(description.blinking());
}

TEST_F(Editor, BlurLeavesEditingModeOnlyWhenTheUserMovedAway) {
    editor.set_has_editing_mode(true);
    struct Case {
        const char* name;
        // What the window_active callback answers during the blur.
        bool active;
        bool still_focused;  // the window's focus stays on the editor
        bool dialog;
        bool pinned;
        bool leaves;
    };
    // A blur ends editing unless a dialog is open, distraction-free mode is on, or the window went
    // inactive while its focus stayed on the editor. In the third case the window is inactive too,
    // but the focus had moved, so editing ends.
    const std::vector<Case> cases = {
        {"click elsewhere in the active window", true, false, false, false, true},
        {"window deactivated while typing", false, true, false, false, false},
        {"window deactivated after focus moved", false, false, false, false, true},
        {"kit dialog open (link dialog)", true, false, true, false, false},
        {"distraction-free", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        // Brings the editor back from whatever the last case left: first no focus, then no
        // distraction-free mode, then editing again.
        editor.set_focused(false);
        editor.leave_distraction_free();
        editor.start_editing();
        focus(true);
        ASSERT_TRUE(editor.editing()) << c.name;
        if (c.pinned) editor.enter_distraction_free(nullptr);
        // Raises the process-wide count of open dialogs, as a real dialog would. It must be
        // matched by dialog_closed() in the same case, or the next cases would still see a dialog.
        if (c.dialog) kit::Toasts::instance().dialog_opened();
        events.clear();
        window_active = c.active;
        // Set directly instead of through focus(), because here the window's answer can differ
        // from the blur that the editor is told about. Both answers must be in place before
        // set_focused().
        has_focus = c.still_focused;
        editor.set_focused(false);
        if (c.dialog) kit::Toasts::instance().dialog_closed();
        window_active = true;
        EXPECT_EQ(!editor.editing(), c.leaves) << c.name;
        // The blur is reported first in each case, and the end of editing follows with an update
        // and a change event of its own. The comparison covers the order as well as the set.
        std::vector<RichEditorEvent> want = {RichEditorEvent::Updated, RichEditorEvent::Blur};
        if (c.leaves) want.insert(want.end(), {RichEditorEvent::Updated, RichEditorEvent::EditingChanged});
        EXPECT_EQ(events, want) << c.name;
    }
}

TEST_F(Editor, EscapeAndDistractionFreeFollowTheEditingModeTable) {
    editor.set_has_editing_mode(true);
    EXPECT_FALSE(editor.editing());
    // Entering distraction-free mode starts editing by itself; there is no start_editing() before
    // it.
    editor.enter_distraction_free(nullptr);
    EXPECT_TRUE(editor.editing());
    EXPECT_TRUE(editor.distraction_free());
    // The editor was made with the normal size. Large applies only while the mode lasts, as the
    // check after leaving it shows.
    EXPECT_EQ(editor.effective_text_size(), TextSize::Large);
    EXPECT_TRUE(editor.scroll_request());
    EXPECT_FALSE(editor.core().run_action("rich_text::Escape"));  // pinned: passes on
    EXPECT_TRUE(editor.editing());
    editor.leave_distraction_free();
    EXPECT_EQ(editor.effective_text_size(), TextSize::Normal);
    events.clear();
    // True means that the action was handled. Once the mode is left, the same key that passed on
    // above ends editing.
    EXPECT_TRUE(editor.core().run_action("rich_text::Escape"));
    EXPECT_FALSE(editor.editing());
    EXPECT_EQ(events, (std::vector<RichEditorEvent>{RichEditorEvent::Updated, RichEditorEvent::EditingChanged}));
}

// ---- the area's layout cache ----

TEST(RichTextArea, AKeystrokeLaysOutOneBlockAndSlotsFollowTheBlocks) {
    RichEditor editor(TextSize::Normal, true);
    editor.set_content(json(R"({"type":"doc","content":[
        {"type":"paragraph","content":[{"type":"text","text":"one"}]},
        {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"two"}]},
        {"type":"horizontalRule"},
        {"type":"paragraph","content":[{"type":"text","text":"three"}]}]})"),
                       "");
    // Declared after the editor, so it is destroyed first and never outlives the editor it points
    // to.
    RichTextArea area;
    area.setWidth(400);
    area.set_editor(&editor);
    // Brings the items and layouts up to date in this call, so no window and no frame are needed.
    // The width is set before it because text is wrapped to it.
    area.sync();
    ASSERT_EQ(area.blocks().size(), 4u);
    // The list has a slot for the rule as well, left empty, so that a block's index is also the
    // index of its slot.
    ASSERT_EQ(editor.core().block_layouts.size(), 4u);
    EXPECT_FALSE(editor.core().block_layouts[2]);  // a rule has no text
    std::vector<int> counts;
    for (BlockItem* item : area.blocks()) counts.push_back(item->layout_count());
    // One layout for each text block and none for the rule. These counters show below which blocks
    // were laid out again.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0, 1}));
    editor.core().focused = true;
    editor.core().document.selection = Selection::caret({3, 2});
    // The caret is at byte 2 of "three", so the text becomes "thxree", six bytes long.
    editor.core().input_replace(std::nullopt, "x");
    area.sync();
    for (size_t i = 0; i < 4; ++i) counts[i] = area.blocks()[i]->layout_count();
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 0, 2}));
    // The slots place the blocks top to bottom and hit-testing finds the typed block.
    const auto& slots = editor.core().block_layouts;
    EXPECT_LT(slots[0]->bounds->y, slots[1]->bounds->y);
    EXPECT_LT(slots[1]->bounds->y, slots[3]->bounds->y);
    // A point 1000 to the right of the block's left edge is far past the text, and the hit is the
    // end of that line, offset 6.
    const auto hit = editor.core().hit_test({slots[3]->bounds->x + 1000, slots[3]->bounds->y + 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (TextPosition{3, 6}));
    // Only the typed block took a new look: the rule is not drawn again.
    std::vector<int> changes;
    for (BlockItem* item : area.blocks()) changes.push_back(item->change_count());
    editor.core().input_replace(std::nullopt, "y");
    area.sync();
    // Keeps only the difference since the counts were taken, as the absolute numbers include the
    // earlier passes.
    for (size_t i = 0; i < 4; ++i) changes[i] = area.blocks()[i]->change_count() - changes[i];
    EXPECT_EQ(changes, (std::vector<int>{0, 0, 0, 1}));
    // A new width lays out every text block again.
    area.setWidth(300);
    area.sync();
    EXPECT_EQ(area.blocks()[0]->layout_count(), 2);
    // The fourth layout of this block: the first one, one for each of the two typed letters and
    // one for the new width.
    EXPECT_EQ(area.blocks()[3]->layout_count(), 4);
    // A hidden embedded node takes no room: the paragraph after it keeps only its own spacing.
    editor.set_content(json(R"({"type":"doc","content":[{"type":"agentRequest"},{"type":"paragraph"}]})"), "");
    area.sync();
    // The paragraph's place while the card above it is visible. The last check compares it with
    // the hidden state: the card must have taken more than 30.
    const float shown_at = editor.core().block_layouts[1]->bounds->y;
    editor.set_hide_embedded(true);
    area.sync();
    EXPECT_FALSE(area.blocks()[0]->isVisible());
    // Hidden, the node leaves only the 8 that a paragraph has above it when it is not the first
    // block.
    EXPECT_EQ(editor.core().block_layouts[1]->bounds->y, 8);
    EXPECT_GT(shown_at, 8 + 30);
}

// The paragraph after a closing embedded node keeps its line where a caret can go into it.
TEST(RichTextArea, AnEditableEditorKeepsTheLineAfterAClosingNode) {
    for (const bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "editable" : "read only");
        RichEditor editor(TextSize::Normal, editable);
        editor.set_hide_embedded(true);
        editor.set_content(json(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},{"type":"agentRequest"}]})"),
                           "");
        RichTextArea area;
        area.setWidth(400);
        area.set_editor(&editor);
        area.sync();
        // The JSON has two blocks. The third is the empty paragraph that the document keeps after
        // a closing node.
        ASSERT_EQ(editor.document().blocks.size(), 3u);
        EXPECT_EQ(area.blocks()[2]->isVisible(), editable);
        // A block that is not shown has no slot either, so hit-testing and the caret have nothing
        // to find there.
        EXPECT_EQ(editor.core().block_layouts[2].has_value(), editable);
    }
}

// A hidden embedded node takes no room on any layout pass, not only the first: the blocks of a
// document with hidden nodes sit where they sit in the same document without them, through
// layouts that change nothing, caret moves, hovers and theme changes.
TEST(RichTextArea, HiddenEmbeddedBlocksTakeNoRoomOnEveryLayout) {
    // The parts are strings so that one list can build both documents and also tell, by comparing
    // with node, which blocks must be hidden.
    const std::string a = R"({"type":"paragraph","content":[{"type":"text","text":"first"}]})";
    const std::string b = R"({"type":"paragraph","content":[{"type":"text","text":"second"}]})";
    const std::string node = R"({"type":"agentRequest"})";
    struct Case {
        const char* name;
        std::vector<std::string> with;     // the blocks with hidden nodes
        std::vector<std::string> without;  // the same blocks without them
        float shift;  // a first paragraph after a hidden first node keeps its own space above
    };
    const std::vector<Case> cases = {
        {"hidden node between two paragraphs", {a, node, b}, {a, b}, 0},
        {"hidden node first", {node, a, b}, {a, b}, 8},
        // The empty paragraph the document keeps after a closing node is there for a caret: an
        // editor that takes no input shows no line for it.
        {"hidden node last", {a, b, node}, {a, b}, 0},
        {"two hidden nodes in a row", {a, node, node, b}, {a, b}, 0},
    };
    const auto doc = [](const std::vector<std::string>& content) {
        std::string text = R"({"type":"doc","content":[)";
        // Puts a comma before each part but the first.
        for (size_t i = 0; i < content.size(); ++i) text += (i ? "," : "") + content[i];
        return json(text + "]}");
    };
    // The tops of the text blocks, in block order, and the area's height.
    const auto tops = [](const RichEditor& editor, const RichTextArea& area) {
        // Hidden blocks have no slot and are skipped, so the lists of both editors line up
        // although one document has more blocks.
        std::vector<float> out;
        for (const auto& slot : editor.core().block_layouts)
            if (slot) out.push_back(slot->bounds->y);
        out.push_back(float(area.implicitHeight()));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both editors are read-only, which matters for the case with the node last: an editable
        // one would show the empty line after it.
        RichEditor hidden(TextSize::Normal, false);
        hidden.set_hide_embedded(true);
        hidden.set_content(doc(c.with), "");
        RichEditor plain(TextSize::Normal, false);
        plain.set_content(doc(c.without), "");
        RichTextArea hidden_area;
        RichTextArea plain_area;
        for (RichTextArea* area : {&hidden_area, &plain_area}) area->setWidth(400);
        hidden_area.set_editor(&hidden);
        plain_area.set_editor(&plain);
        // Applies a step to both editors, lays both areas out and compares them. The steps run one
        // after another on the same areas, so an error that shows only on a later pass is found
        // too.
        const auto both = [&](const char* pass, const std::function<void(RichEditor&)>& step) {
            SCOPED_TRACE(pass);
            step(hidden);
            step(plain);
            hidden_area.sync();
            plain_area.sync();
            auto expected = tops(plain, plain_area);
            // At least two text blocks and the height, so that two empty lists can't pass as
            // equal.
            ASSERT_GE(expected.size(), 3u);
            // The shift applies to every top and to the height: with the node first everything
            // sits 8 lower and the area is 8 taller.
            for (float& y : expected) y += c.shift;
            const auto seen = tops(hidden, hidden_area);
            ASSERT_EQ(seen.size(), expected.size());
            for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 0.01) << i;
        };
        both("first layout", [](RichEditor&) {});
        both("layout with nothing changed", [](RichEditor&) {});
        both("caret moved by a click", [](RichEditor& e) {
            // The two documents have different block counts, so each caret goes to the last block
            // of its own document.
            const uint64_t last = e.document().blocks.size() - 1;
            e.core().document.selection = Selection::caret({last, 2});
        });
        both("link hovered", [](RichEditor& e) { e.core().link_hovered = true; });
        // The theme belongs to the process, not to one editor. The pass after this one sets it
        // back to light, which the later tests rely on finding.
        both("dark theme", [](RichEditor&) { kit::Theme::instance().set_mode(kit::Theme::Mode::Dark); });
        both("light theme", [](RichEditor&) { kit::Theme::instance().set_mode(kit::Theme::Mode::Light); });
        both("again unchanged", [](RichEditor&) {});
        // Goes over the blocks given in the case and leaves out a paragraph that the document
        // added itself.
        for (size_t i = 0; i < c.with.size(); ++i)
            EXPECT_EQ(hidden_area.blocks()[i]->isVisible(), c.with[i] != node) << i;
    }
}

// A checked task item mutes its text, also through a quote inside the item; the innermost list
// level decides, so a list nested in a checked item keeps the normal colour.
TEST(RichTextArea, CheckedTaskTextIsMutedByTheInnermostListLevel) {
    RichEditor editor(TextSize::Normal, false);
    editor.set_content(json(R"({"type":"doc","content":[
        {"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},"content":[
          {"type":"paragraph","content":[{"type":"text","text":"a"}]},
          {"type":"paragraph","content":[{"type":"text","text":"a2"}]},
          {"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"b"}]}]},
          {"type":"bulletList","content":[{"type":"listItem","content":[
            {"type":"paragraph","content":[{"type":"text","text":"c"}]}]}]}]}]},
        {"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":false},"content":[
          {"type":"paragraph","content":[{"type":"text","text":"d"}]}]}]},
        {"type":"blockquote","content":[{"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":true},
          "content":[{"type":"paragraph","content":[{"type":"text","text":"e"}]}]}]}]},
        {"type":"paragraph","content":[{"type":"text","text":"f"}]}]})"),
                       "");
    RichTextArea area;
    area.setWidth(400);
    area.set_editor(&editor);
    area.sync();
    // The area paints with the theme's colours, so the expected ones are read from the theme and
    // not from the constant palette used by the tests above.
    const Palette colours = Palette::from_theme();
    // With equal colours each case would pass whatever the rule did.
    ASSERT_NE(colours.muted_foreground, colours.foreground);
    struct Case {
        const char* name;
        bool muted;
    };
    const std::vector<Case> cases = {
        {"checked item", true},
        {"further paragraph of a checked item", true},
        {"quote inside a checked item", true},
        {"bullet list inside a checked item", false},
        {"unchecked item", false},
        {"checked item inside a quote", true},
        {"plain paragraph", false},
    };
    ASSERT_EQ(area.blocks().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const BlockPaint& paint = area.blocks()[i]->block_paint();
        ASSERT_TRUE(paint.runs) << cases[i].name;
        // Each block is one plain text, so a single run is expected and its colour stands for the
        // whole block.
        ASSERT_EQ(paint.runs->runs.size(), 1u) << cases[i].name;
        EXPECT_EQ(paint.runs->runs[0].style.color, cases[i].muted ? colours.muted_foreground : colours.foreground)
            << cases[i].name;
        // The colour painted and the one computed from the block list have to agree, since the
        // first check alone would not cover the function.
        EXPECT_EQ(block_text_color(editor.document().blocks, i, colours), paint.runs->runs[0].style.color) << cases[i].name;
    }
}

int main(int argc, char** argv) {
    // Comes first, because the font database and the font metrics need an application object.
    QGuiApplication app(argc, argv);
    // The folder comes from an environment variable that has to be set for the run. Without these
    // files Qt would measure with a substitute for the named fonts, and the expected widths and
    // row breaks could differ.
    const QDir fonts(qEnvironmentVariable("VURO_SOURCE_DIR") + QStringLiteral("/assets/fonts"));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    QFile themes(QStringLiteral(":/vuro/kit/themes/vuro.json"));
    // Ends the run with a failure before any test when the theme file is missing or does not load,
    // instead of letting each colour check fail on its own.
    if (!themes.open(QIODevice::ReadOnly) || !kit::Theme::instance().load_theme_set(themes.readAll().toStdString()))
        return 1;
    kit::Theme::instance().use_themes("Vuro Light", "Vuro Dark");
    testing::InitGoogleTest(&argc, argv);
    // Tests register themselves before main() starts, so the one defined below this function runs
    // as well.
    return RUN_ALL_TESTS();
}

// Tab stops at editors that take input only: a read-only editor (a comment body) is passed over,
// and the item follows its editor's editable flag as it changes.
TEST(RichTextArea, IsATabStopOnlyOverAnEditableEditor) {
    RichEditor read_only(TextSize::Normal, false);
    RichEditor editable(TextSize::Normal, true);
    // Declared after both editors, so it goes away before either of them.
    RichTextArea area;
    EXPECT_FALSE(area.activeFocusOnTab()) << "no editor";
    area.set_editor(&read_only);
    EXPECT_FALSE(area.activeFocusOnTab()) << "read-only";
    // Nothing is called on the area here: it has to hear of the change from its editor.
    read_only.set_editable(true);
    EXPECT_TRUE(area.activeFocusOnTab()) << "made editable";
    read_only.set_editable(false);
    EXPECT_FALSE(area.activeFocusOnTab()) << "made read-only again";
    area.set_editor(&editable);
    EXPECT_TRUE(area.activeFocusOnTab()) << "another, editable";
    // The flags are swapped after the area has moved to the other editor. If it still listened to
    // the old one, that editor turning editable would wrongly make it a tab stop.
    read_only.set_editable(true);
    editable.set_editable(false);
    EXPECT_FALSE(area.activeFocusOnTab()) << "only its own editor counts";
    area.set_editor(nullptr);
    EXPECT_FALSE(area.activeFocusOnTab()) << "editor taken away";
}
