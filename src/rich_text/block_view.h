#pragma once

// How one block of a rich-text editor looks: its font and spacing, its styled runs (marks,
// chips, the placeholder), the ranges and carets painted over it, and the painted item that
// lays the block out with one QTextLayout and paints it.
//
// Offsets: the document counts bytes of a block's UTF-8 text, where an inline atom is the 3-byte
// U+FFFC; the display text replaces each atom by its chip label ("@Ann"), and QTextLayout counts
// UTF-16 units of the display text. BlockTextLayout is the one place that converts display bytes
// to UTF-16 and back, always at whole characters.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rich_text/layout.h"
#include "rich_text/model.h"

namespace rich_text {

struct ByteRange;

enum class TextSize : uint8_t { Normal = 0, Compact = 1, Large = 2 };

// The kit theme's colours a block paints with.
struct Palette {
    QColor foreground{0x20, 0x20, 0x20};
    QColor muted_foreground{0x70, 0x70, 0x70};
    QColor muted_background{0xf0, 0xf0, 0xf0};
    QColor border{0xdd, 0xdd, 0xdd};
    QColor input_border{0xcc, 0xcc, 0xcc};
    QColor link{0x25, 0x63, 0xeb};
    QColor caret{0x20, 0x20, 0x20};
    QColor primary_background{0x7c, 0x3a, 0xed};
    QColor primary_foreground{0xff, 0xff, 0xff};
    QColor secondary_background{0xf5, 0xf5, 0xf5};
    QColor selection_background{0xb4, 0xd5, 0xfe};

    // The current colours of kit::Theme.
    static Palette from_theme();
    friend bool operator==(const Palette&, const Palette&) = default;
};

// Font of a block before scaling: size in pixels, line height as a multiple of the size.
struct BlockFont {
    QString family;
    int weight = 400;
    float size = 14;
    float line_factor = 1.55f;
    friend bool operator==(const BlockFont&, const BlockFont&) = default;
};

BlockFont block_font(const Block& block, TextSize size);

struct BaseFont {
    QString family;
    int weight = 400;
    QColor color;
};

struct Decoration {
    float thickness = 1;
    std::optional<QColor> color;  // none: the text colour
    friend bool operator==(const Decoration&, const Decoration&) = default;
};

struct RunStyle {
    QString family;
    int weight = 400;
    bool italic = false;
    QColor color;
    std::optional<QColor> background;
    std::optional<Decoration> underline;
    std::optional<Decoration> strike;
    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct StyledRun {
    size_t length = 0;  // bytes of display text
    RunStyle style;
    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

struct ChipSpan {
    size_t block_offset = 0;    // the atom's U+FFFC in the block text
    size_t display_offset = 0;  // its label in the display text
    size_t length = 0;          // the label's bytes
    friend bool operator==(const ChipSpan&, const ChipSpan&) = default;
};

struct BlockRuns {
    std::string text;  // display text
    std::vector<StyledRun> runs;
    std::vector<ChipSpan> chips;
    bool placeholder = false;

    DisplayMap display_map() const;
    // A block byte offset as a display offset (0 while the placeholder shows).
    size_t display_offset(size_t block_offset) const;
    friend bool operator==(const BlockRuns&, const BlockRuns&) = default;
};

// The display text and styled runs of a text block; `composition` only for the head's block.
BlockRuns styled_runs(const Block& block, const BaseFont& base, const Palette& palette,
                      const std::optional<ByteRange>& composition, const std::string& placeholder);

// Space above a block in logical pixels before scaling.
float block_spacing(const std::vector<Block>& blocks, size_t index, TextSize size);

// "•" / "◦" by the depth of list levels, "{n}." for ordered items ("1." without a number), empty
// for task items (a checkbox) and for blocks that show no marker.
QString list_marker(const Block& block, std::optional<int64_t> number);

// The colour of a block's text: muted when its innermost list level (quotes aside) is a checked
// task item. A further block of an item carries no check of its own: the item's first block
// holds it.
QColor block_text_color(const std::vector<Block>& blocks, size_t index, const Palette& palette);

// Another participant's caret and selection in this document.
struct RemoteCursor {
    std::string name;
    std::string color;  // "#rrggbb"
    TextPosition head;
    TextPosition anchor;
    friend bool operator==(const RemoteCursor&, const RemoteCursor&) = default;
};

struct CaretMark {
    QString name;
    size_t offset = 0;  // display offset
    QColor color;
    friend bool operator==(const CaretMark&, const CaretMark&) = default;
};

struct RangeMark {
    size_t start = 0;  // display offsets
    size_t end = 0;
    QColor color;
    bool continues = false;  // the range goes on into the next block
    friend bool operator==(const RangeMark&, const RangeMark&) = default;
};

// "#" and six hexadecimal digits; none otherwise.
std::optional<QColor> parse_hex_color(std::string_view text);

// The part of `selection` inside block `index` (text of `text_length` bytes), in display
// offsets; none when the selection is collapsed, misses the block or the block shows its
// placeholder.
std::optional<RangeMark> selection_in_block(const Selection& selection, uint64_t index, size_t text_length,
                                            const BlockRuns& runs, QColor color);
std::vector<CaretMark> remote_carets(const std::vector<RemoteCursor>& cursors, uint64_t index, const BlockRuns& runs,
                                     const Palette& palette);
std::vector<RangeMark> remote_selections(const std::vector<RemoteCursor>& cursors, uint64_t index, size_t text_length,
                                         const BlockRuns& runs, const Palette& palette);

// The card of an embedded node: icon path under the assets and its label.
struct NodeCard {
    QString icon;
    QString label;
};
NodeCard node_card(const std::optional<Json>& node);

// A font of a fractional pixel size. QFont keeps whole pixel sizes only, so a size such as 13.5
// is taken `factor` times larger (a whole size) and drawn scaled back by 1 / factor; a whole size
// keeps factor 1.
struct SizedFont {
    QFont font;
    qreal factor = 1;
};
SizedFont sized_font(const QString& family, qreal px);
// Draws `text` in `font` into `rect` (unscaled coordinates).
void draw_sized_text(QPainter* painter, const SizedFont& font, const QRectF& rect, int flags, const QString& text);

// Draws the embedded icon at `path` ("icons/check.svg") into `rect` in `color` (the icons paint
// in the current text colour); nothing for an unknown path.
void draw_icon(QPainter* painter, const QString& path, const QRectF& rect, const QColor& color);

// A block's display text laid out by QTextLayout, wrapped to a width, one line height for every
// row. Positions are in the editor item's coordinates: `origin` is the text's top-left there.
class BlockTextLayout final : public TextLayout {
public:
    BlockTextLayout(const BlockRuns& runs, float font_px, float line_height_px, float width);

    const std::vector<LayoutLine>& lines() const override { return lines_; }
    float line_height() const override { return line_height_; }
    size_t display_length() const override { return text_.size(); }
    std::optional<Point> position_for(size_t display_offset) const override;
    size_t closest_boundary(size_t line, float x, float y) const override;
    std::optional<size_t> index_at(size_t line, float x, float y) const override;

    void set_origin(QPointF origin) { origin_ = origin; }
    QPointF origin() const { return origin_; }
    float height() const { return float(rows()) * line_height_; }
    int rows() const { return layout_.lineCount(); }
    float width() const { return width_; }

    // UTF-16 index of a display byte offset (rounded down to its character), and back.
    int utf16_at(size_t display_offset) const;
    size_t byte_at(int utf16) const;
    // Row and x (relative to the text) of a display offset, clamped to the text.
    std::pair<int, float> row_and_x(size_t display_offset) const;
    // Rectangles (text coordinates) that highlight a range, per the painting rules; none when
    // either end lies beyond the text.
    std::vector<QRectF> range_rects(size_t start, size_t end, bool continues) const;

    // The Qt layout, in units `factor()` times the pixels of this layout (see SizedFont).
    const QTextLayout& qt() const { return layout_; }
    qreal factor() const { return factor_; }
    // The pixel size the text is drawn at.
    qreal font_px() const;
    // The x span of [start, end) display bytes on one row, for hand-painted decorations.
    std::vector<std::pair<int, QRectF>> segments(size_t start, size_t end) const;

private:
    int first_row_of_line(size_t line) const;

    std::string text_;
    std::vector<size_t> utf16_of_byte_;  // per display byte: its character's UTF-16 index
    std::vector<size_t> byte_of_utf16_;  // per UTF-16 unit: its character's first byte
    QTextLayout layout_;
    qreal factor_ = 1;
    std::vector<LayoutLine> lines_;
    std::vector<int> line_first_row_;
    float line_height_ = 0;
    float ascent_pad_ = 0;
    float width_ = 0;
    QPointF origin_;
};

// Everything a block item shows, recomputed from the editor on every change.
struct BlockPaint {
    BlockKind kind = BlockKind::Paragraph;
    ListPath list;
    QString marker;  // list_marker of the block
    uint64_t index = 0;
    // Shared with the item's cache: an unchanged block hands over the same runs.
    std::shared_ptr<const BlockRuns> runs = std::make_shared<const BlockRuns>();
    BlockFont font;
    float scale = 1;
    float spacing = 0;  // before scaling
    bool hidden = false;
    std::optional<int64_t> number;
    bool editable = false;
    Palette palette;
    std::optional<RangeMark> selection;
    bool selected_whole = false;  // a rule or node card inside a non-empty selection
    std::optional<size_t> caret;  // display offset
    std::vector<RangeMark> remote_selections;
    std::vector<CaretMark> remote_carets;
    QString node_label;
    QString node_icon;
    friend bool operator==(const BlockPaint&, const BlockPaint&) = default;
};

// One block: gutters and markers, the code box, rule or node card, and the text with everything
// painted over it. The text layout is rebuilt only when the runs, the font or the width change.
class BlockItem final : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit BlockItem(QQuickItem* parent = nullptr);

    // Takes the block's new look and lays it out at `width`; returns the block's height.
    float set_paint(BlockPaint paint, float width);
    const BlockPaint& block_paint() const { return paint_; }
    // The shared text layout (none for rules and node cards); its origin follows the item.
    std::shared_ptr<BlockTextLayout> text_layout() const { return text_; }
    void place(float y);
    // The checkbox of a task item in item coordinates, when it shows one.
    std::optional<QRectF> checkbox() const;
    // How often the text was laid out, for the cache's tests and the bench.
    int layout_count() const { return layout_count_; }
    // How often the item took a look different from the one it had (and was drawn again).
    int change_count() const { return change_count_; }
    // The styled runs of `block` as styled_runs makes them, kept while the block and the other
    // inputs stay the same: a keystroke styles one block again, not the whole document.
    std::shared_ptr<const BlockRuns> runs_for(const Block& block, const BaseFont& base, const Palette& palette,
                              const std::optional<ByteRange>& composition, const std::string& placeholder);

    void paint(QPainter* painter) override;

private:
    void paint_text(QPainter* painter) const;
    void update_origin();

    BlockPaint paint_;
    std::shared_ptr<BlockTextLayout> text_;
    float width_ = 0;
    QPointF text_offset_;  // the text's top-left in the item
    QRectF content_;       // the content column's box (code box, rule, card) in the item
    float marker_x_ = -1;  // the marker column of the innermost list level, or -1
    QQuickItem* check_ = nullptr;
    struct RunsSource {
        Block block;
        QString family;
        int weight = 0;
        QColor color;
        Palette palette;
        std::optional<std::pair<size_t, size_t>> composition;
        std::string placeholder;
    };
    std::optional<RunsSource> runs_source_;
    std::shared_ptr<const BlockRuns> runs_;
    std::shared_ptr<const BlockRuns> layout_runs_;  // what text_ was laid out from
    float layout_font_px_ = 0;
    int layout_count_ = 0;
    int change_count_ = 0;
};

}  // namespace rich_text
