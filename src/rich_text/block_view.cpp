// Block look, styled runs, painted marks and the painted block item.

#include "rich_text/block_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLine>

#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit/theme.h"
#include "rich_text/editor.h"
#include "rich_text/unicode.h"

namespace rich_text {

namespace {

// Multiplies the alpha that the colour already has instead of replacing it: a colour at 0.5 with
// factor 0.12 ends at 0.06.
QColor with_alpha(QColor colour, double factor) {
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

const QString onest = QStringLiteral("Onest");
const QString mono = QStringLiteral("JetBrains Mono");

// Room above every block item for the name tags of other participants' carets.
constexpr float tag_height = 15;

// Searches from the deepest container outwards and skips those that are not lists, so a quote
// inside a bullet list still yields the bullet list's level. The test i-- > 0 ends the loop at
// zero without the unsigned index wrapping into the body.
std::optional<size_t> innermost_list_level(const ListPath& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (is_list_kind(path[i].kind)) return i;
    return std::nullopt;
}

}  // namespace

// Only the innermost list decides: a bullet list nested in a checked task keeps the ordinary
// foreground. The checked flag is read from the block that starts the item, so later paragraphs of
// a checked item are muted as well. The index must be a valid one.
QColor block_text_color(const std::vector<Block>& blocks, size_t index, const Palette& palette) {
    const auto level = innermost_list_level(blocks[index].list);
    if (!level || blocks[index].list[*level].kind != ContainerKind::TaskList) return palette.foreground;
    // Back to the block that starts this item, through blocks of the same item only.
    size_t first = index;
    while (!blocks[first].list[*level].starts_item) {
        // The test for zero comes first because first - 1 would wrap. When the chain breaks before
        // a starting block is found, the text keeps the ordinary colour.
        if (first == 0 || !Block::same_list_path(&blocks[first - 1], blocks[first], *level, true))
            return palette.foreground;
        --first;
    }
    return blocks[first].list[*level].checked ? palette.muted_foreground : palette.foreground;
}

// Takes a copy of the theme's colours at the time of the call. A theme change reaches a block only
// when the caller builds a new palette and hands it in; runs_for() and set_paint() then see the
// difference and rebuild.
Palette Palette::from_theme() {
    const kit::Theme& theme = kit::Theme::instance();
    auto c = [&](const char* key) { return theme.color(QString::fromLatin1(key)); };
    Palette p;
    p.foreground = c("foreground");
    p.muted_foreground = c("muted.foreground");
    p.muted_background = c("muted.background");
    p.border = c("border");
    p.input_border = c("input.border");
    p.link = c("link.foreground");
    p.caret = c("caret");
    p.primary_background = c("primary.background");
    p.primary_foreground = c("primary.foreground");
    p.secondary_background = c("secondary.background");
    p.selection_background = c("selection.background");
    return p;
}

// The number behind TextSize indexes the three-entry tables, so a new or reordered enumerator
// needs the tables changed too. Sizes are pixels before the interface scale and the last value is
// the line height as a factor: size 14 with 1.55 gives rows 21.7 high.
BlockFont block_font(const Block& block, TextSize size) {
    const int s = static_cast<int>(size);
    if (block.kind == BlockKind::CodeBlock) {
        static const float sizes[] = {12.5f, 12.5f, 14};
        return {mono, 400, sizes[s], 1.5f};
    }
    if (block.kind == BlockKind::Heading) {
        // Levels 1 and 2 share one look; deeper headings share the smaller one below.
        if (block.heading_level() <= 2) {
            static const float sizes[] = {18, 16, 19};
            return {onest, 600, sizes[s], 1.35f};
        }
        static const float sizes[] = {15.5f, 14.5f, 17};
        return {onest, 600, sizes[s], 1.4f};
    }
    static const float sizes[] = {14, 13.5f, 16};
    static const float factors[] = {1.55f, 1.55f, 1.7f};
    return {onest, 400, sizes[s], factors[s]};
}

DisplayMap BlockRuns::display_map() const {
    DisplayMap map;
    map.placeholder = placeholder;
    map.spans.reserve(chips.size());
    for (const ChipSpan& chip : chips) map.spans.push_back({chip.block_offset, chip.display_offset, chip.length});
    return map;
}

// Maps a byte offset in the block's text to one in the shown text. An inline node counts for three
// bytes in the block and for its label's length on screen: with a 6-byte label at offset 2, offset
// 2 stays 2 and offset 5, just behind the node, becomes 5 + 6 - 3 = 8. Stopping at the first later
// chip relies on the chips being in text order, as styled_runs() adds them.
size_t BlockRuns::display_offset(size_t block_offset) const {
    if (placeholder) return 0;
    size_t d = block_offset;
    for (const ChipSpan& chip : chips) {
        if (chip.block_offset >= block_offset) break;
        d = d + chip.length - 3;
    }
    return std::min(d, text.size());
}

// Walks the text character by character, at counting bytes and index counting characters, and
// joins neighbours of equal style into one run. Run lengths are bytes of the shown text and add up
// to its size; BlockTextLayout and paint_text() rely on that when they step through the runs by
// length. The composition range is in bytes of the block's own text.
BlockRuns styled_runs(const Block& block, const BaseFont& base, const Palette& palette,
                      const std::optional<ByteRange>& composition, const std::string& placeholder) {
    BlockRuns out;
    const std::string& text = block.text;
    // An empty block shows the placeholder, if there is one. The flag then makes display_offset()
    // answer 0 and keeps selections off the placeholder text.
    if (text.empty()) {
        if (!placeholder.empty()) {
            out.text = placeholder;
            out.runs.push_back({placeholder.size(), RunStyle{base.family, 400, false, palette.muted_foreground}});
            out.placeholder = true;
        }
        return out;
    }
    out.text.reserve(text.size());
    size_t index = 0;
    for (size_t at = 0; at < text.size(); ++index) {
        // The cut to the remaining bytes keeps an incomplete last sequence from reaching past the
        // end of the text.
        const size_t length = std::min(unicode::sequence_length(static_cast<unsigned char>(text[at])), text.size() - at);
        // Characters beyond the end of chars have no info and get the base style.
        const CharInfo* info = index < block.chars.size() ? &block.chars[index] : nullptr;
        RunStyle style{base.family, base.weight, false, base.color};
        size_t shown = length;
        if (info && info->inline_node) {
            const std::string label = *inline_chip_label(*info);
            // Has to come before the label is appended: until then the size of out.text is the
            // display offset at which the chip starts.
            out.chips.push_back({at, out.text.size(), label.size()});
            style.weight = std::max(base.weight, 500);
            style.color = palette.primary_background;
            style.background = with_alpha(palette.primary_background, 0.12);
            out.text += label;
            shown = label.size();
        } else {
            if (info) {
                if (info->has_mark("bold")) style.weight = 700;
                if (info->has_mark("italic")) style.italic = true;
                if (info->has_mark("code")) {
                    style.family = mono;
                    style.background = palette.muted_background;
                }
                if (info->has_mark("strike")) style.strike = Decoration{};
                if (info->has_mark("underline")) style.underline = Decoration{};
                // Tested after the underline mark, so a link's own half-transparent line replaces
                // a plain underline.
                if (info->has_mark("link")) {
                    style.color = palette.link;
                    style.underline = Decoration{1, with_alpha(palette.link, 0.5)};
                }
            }
            // Comes last, so text being composed gets the default underline even inside a link.
            // The end is exclusive, and chips are not underlined because this branch leaves them
            // out.
            if (composition && composition->start <= at && at < composition->end) style.underline = Decoration{};
            out.text.append(text, at, length);
        }
        // Two chips side by side have the same style, so they end up in one run and share one
        // background.
        if (!out.runs.empty() && out.runs.back().style == style) {
            out.runs.back().length += shown;
        } else {
            out.runs.push_back({shown, std::move(style)});
        }
        at += length;
    }
    return out;
}

// The gap above a block, before the interface scale; Large doubles it. A new item in the same list
// gets 4, a further block of an item 2, a block after a heading 4 and other blocks 8, so a new
// item at Large gets 8. The first block gets none, nor does an index out of range.
float block_spacing(const std::vector<Block>& blocks, size_t index, TextSize size) {
    if (index == 0 || index >= blocks.size()) return 0;
    const float m = size == TextSize::Large ? 2 : 1;
    const Block& block = blocks[index];
    const Block& previous = blocks[index - 1];
    if (block.kind == BlockKind::Heading) return 14 * m;
    if (const auto list = innermost_list_level(block.list)) {
        // When the previous block does not share the list path, as at the start of a list, the
        // ordinary gap below applies instead.
        if (Block::same_list_path(&previous, block, block.list.size() - 1, false))
            return block.list[*list].starts_item ? 4 * m : 2 * m;
    }
    return previous.kind == BlockKind::Heading ? 4 * m : 8 * m;
}

// Only the block that starts an item has a marker; its further paragraphs get an empty string. A
// task item gets one too, since paint() draws its checkbox itself.
QString list_marker(const Block& block, std::optional<int64_t> number) {
    const auto level = innermost_list_level(block.list);
    if (!level || !block.list[*level].starts_item) return {};
    switch (block.list[*level].kind) {
    case ContainerKind::BulletList: {
        // Counts list levels only, so a quote around the list does not change the bullet. Depth 1
        // gives the filled dot, 2 the hollow one, 3 the filled one again.
        const auto depth = std::count_if(block.list.begin(), block.list.end(),
                                         [](const ListLevel& l) { return is_list_kind(l.kind); });
        return depth % 2 == 1 ? QStringLiteral("\u2022") : QStringLiteral("\u25E6");
    }
    case ContainerKind::OrderedList:
        // An item without a known number is shown as "1.".
        return QString::number(number.value_or(1)) + QLatin1Char('.');
    default:
        return {};
    }
}

// Accepts exactly "#rrggbb". QColor would also take colour names and shorter or longer hex forms,
// so the checks come before it. The length test goes first because it also covers the read of
// text[0].
std::optional<QColor> parse_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 127
    // can have.
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    return QColor(QString::fromLatin1(text.data(), 7));
}

// QFont takes whole pixel sizes only. For a fractional size this gives a font about eight times
// larger and the ratio between the two, so whoever measures with the font divides by factor and
// whoever draws scales the painter by 1 / factor. 13.5 gives a font of 108 and factor 8.
SizedFont sized_font(const QString& family, qreal px) {
    // Keeps the size positive, which setPixelSize requires and the division for the factor needs.
    px = std::max<qreal>(px, 1);
    const qreal whole = std::round(px);
    SizedFont out;
    out.font.setFamily(family);
    if (std::abs(px - whole) < 1e-3) {
        out.font.setPixelSize(int(whole));
        return out;
    }
    const int larger = int(std::lround(px * 8));
    // Taken from the rounded size, so rounding does not alter the size on screen: 14.3 gives 114
    // and a factor of about 7.97, and 114 divided by that is 14.3 again.
    out.factor = larger / px;
    out.font.setPixelSize(larger);
    return out;
}

// The rectangle is in ordinary coordinates; enlarging it by the factor cancels the painter's
// scale, so the text lands where the caller asked. The pen is not set here, so the caller sets it
// before the call.
void draw_sized_text(QPainter* painter, const SizedFont& font, const QRectF& rect, int flags, const QString& text) {
    painter->save();
    painter->scale(1 / font.factor, 1 / font.factor);
    painter->setFont(font.font);
    painter->drawText(QRectF(rect.topLeft() * font.factor, rect.size() * font.factor), flags, text);
    painter->restore();
}

void draw_icon(QPainter* painter, const QString& path, const QRectF& rect, const QColor& color) {
    QSvgRenderer svg(QStringLiteral(":/vuro/") + path);
    if (!svg.isValid()) return;
    // The icons draw in currentColor: paint them as a mask in the given colour, at twice the
    // size for a sharp edge.
    QImage mask(rect.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    // A rectangle that rounds to no width or height gives a null image, which a painter can't draw
    // on.
    if (mask.isNull()) return;
    mask.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image itself is drawn below.
        QPainter p(&mask);
        svg.render(&p);
        // SourceIn keeps the coverage of what is already drawn and takes the colour from the fill,
        // so the whole icon ends up in the one colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), color);
    }
    painter->drawImage(rect, mask);
}

namespace {
// Cuts a document range to one block and converts it to display offsets, for the local selection
// and the remote ones alike. The ends may come in either order. For a range from block 1, offset 3
// to block 3, offset 2, block 1 is marked from 3 to its end, block 2 whole and block 3 up to 2;
// blocks 1 and 2 also carry the flag that the range goes on.
std::optional<RangeMark> range_in_block(TextPosition a, TextPosition b, uint64_t index, size_t text_length,
                                        const BlockRuns& runs, QColor color) {
    // A range of no length is just a caret, and placeholder text is not content that could be
    // selected.
    if (a == b || runs.placeholder) return std::nullopt;
    const TextPosition first = std::min(a, b);
    const TextPosition last = std::max(a, b);
    if (index < first.block || index > last.block) return std::nullopt;
    // Offsets past the end of the text are cut to it. An empty block in the middle of a range
    // still gets a mark, of length 0, which range_rects() widens to a full row because the range
    // continues.
    const size_t start = index == first.block ? std::min<size_t>(first.offset, text_length) : 0;
    const size_t end = index == last.block ? std::min<size_t>(last.offset, text_length) : text_length;
    return RangeMark{runs.display_offset(start), runs.display_offset(end), color, index < last.block};
}

// A colour that does not parse falls back to the muted foreground, so the participant still shows.
QColor cursor_color(const RemoteCursor& cursor, const Palette& palette) {
    return parse_hex_color(cursor.color).value_or(palette.muted_foreground);
}
}  // namespace

std::optional<RangeMark> selection_in_block(const Selection& selection, uint64_t index, size_t text_length,
                                            const BlockRuns& runs, QColor color) {
    return range_in_block(selection.anchor, selection.head, index, text_length, runs, color);
}

// Only the head places a caret. A participant whose selection spans several blocks has one caret
// in one of them, while remote_selections() marks each block that the range touches.
std::vector<CaretMark> remote_carets(const std::vector<RemoteCursor>& cursors, uint64_t index, const BlockRuns& runs,
                                     const Palette& palette) {
    std::vector<CaretMark> out;
    for (const RemoteCursor& cursor : cursors)
        if (cursor.head.block == index)
            out.push_back({QString::fromStdString(cursor.name), runs.display_offset(cursor.head.offset),
                           cursor_color(cursor, palette)});
    return out;
}

std::vector<RangeMark> remote_selections(const std::vector<RemoteCursor>& cursors, uint64_t index, size_t text_length,
                                         const BlockRuns& runs, const Palette& palette) {
    std::vector<RangeMark> out;
    for (const RemoteCursor& cursor : cursors)
        if (auto range = range_in_block(cursor.anchor, cursor.head, index, text_length, runs,
                                        with_alpha(cursor_color(cursor, palette), 0.28)))
            out.push_back(*range);
    return out;
}

// Chooses icon and label for a block drawn as a card. A node without a string type gets the plain
// square and no label; a type not listed here shows its own name. The checks run in this order
// because find needs an object and get_ref needs a string.
NodeCard node_card(const std::optional<Json>& node) {
    const QString square = QStringLiteral("icons/square.svg");
    if (!node || !node->is_object()) return {square, {}};
    const auto type = node->find("type");
    if (type == node->end() || !type->is_string()) return {square, {}};
    const std::string& name = type->get_ref<const std::string&>();
    if (name == "agentRequest")
        return {QStringLiteral("icons/bot.svg"), QString::fromStdString(i18n::translate("rich_text.agent_request"))};
    if (name == "automationProposal")
        return {QStringLiteral("icons/workflow.svg"),
                QString::fromStdString(i18n::translate("rich_text.automation_proposal"))};
    return {square, QString::fromStdString(name)};
}

// ---- BlockTextLayout ----

BlockTextLayout::BlockTextLayout(const BlockRuns& runs, float font_px, float line_height_px, float width)
    : text_(runs.text), line_height_(line_height_px), width_(width) {
    // Byte -> UTF-16 (rounded down to the character) and UTF-16 -> byte (a low surrogate maps to
    // its character's start), built once.
    utf16_of_byte_.assign(text_.size() + 1, 0);
    std::vector<size_t> byte_of_utf16;
    size_t units = 0;
    for (size_t at = 0; at < text_.size();) {
        const size_t length = std::min(unicode::sequence_length(static_cast<unsigned char>(text_[at])), text_.size() - at);
        const size_t n = unicode::utf16_length(unicode::decode_at(text_, at));
        // For "aé", three bytes and two units, the byte table becomes 0, 1, 1, 2 and the unit
        // table 0, 1, 3. The last entry of each is the end of the text, so a caret behind the last
        // character has a position too.
        for (size_t k = 0; k < length; ++k) utf16_of_byte_[at + k] = units;
        for (size_t k = 0; k < n; ++k) byte_of_utf16.push_back(at);
        units += n;
        at += length;
    }
    utf16_of_byte_[text_.size()] = units;
    byte_of_utf16.push_back(text_.size());
    byte_of_utf16_ = std::move(byte_of_utf16);

    QString shown = QString::fromUtf8(text_.data(), qsizetype(text_.size()));
    // QTextLayout breaks a row at a line separator. It is one UTF-16 unit, just as "\n" is, so the
    // tables built from the original text still fit.
    shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    // The first run's family serves as the base font; the formats below set family, weight and
    // slant for each run. The pixel size is the same throughout the block.
    const SizedFont sized = sized_font(runs.runs.empty() ? onest : runs.runs.front().style.family, font_px);
    const QFont& base = sized.font;
    factor_ = sized.factor;
    layout_.setText(shown);
    layout_.setFont(base);
    QList<QTextLayout::FormatRange> formats;
    size_t at = 0;
    for (const StyledRun& run : runs.runs) {
        QTextLayout::FormatRange range;
        range.start = int(utf16_at(at));
        range.length = int(utf16_at(at + run.length)) - range.start;
        QFont font(base);
        font.setFamily(run.style.family);
        font.setWeight(QFont::Weight(run.style.weight));
        font.setItalic(run.style.italic);
        range.format.setFont(font);
        range.format.setForeground(run.style.color);
        formats.append(range);
        at += run.length;
    }
    layout_.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) break;
        // The layout works in units enlarged by factor_, so lengths going in are multiplied by it
        // and positions read back are divided by it.
        line.setLineWidth(std::max(1.0f, width) * factor_);
        // Rows sit at equal steps of line_height_ whatever height the fonts in them have, with the
        // line centred in its row. Hit testing, highlights and carets compute a row's top as row ×
        // line_height_ and depend on this.
        const qreal pad = (line_height_ * factor_ - line.height()) / 2;
        line.setPosition(QPointF(0, row * line_height_ * factor_ + pad));
    }
    layout_.endLayout();

    // Logical lines (split at "\n") and the rows each takes.
    size_t start = 0;
    int row = 0;
    const int rows_total = layout_.lineCount();
    while (true) {
        const size_t nl = text_.find('\n', start);
        const size_t end = nl == std::string::npos ? text_.size() : nl;
        const int end_u = int(utf16_of_byte_[end]);
        line_first_row_.push_back(row);
        int rows = 0;
        // A row belongs to this logical line when it starts at or before the line's end, and it is
        // the last one when it reaches past that end, as a row holding the separator does. For
        // "ab\ncd" the first end is unit 2 and row 0 covers units 0 to 3, so the line takes row 0
        // and the next line starts at row 1.
        while (row < rows_total) {
            const QTextLine line = layout_.lineAt(row);
            if (line.textStart() > end_u) break;
            ++rows;
            ++row;
            if (line.textStart() + line.textLength() > end_u) break;
        }
        // The length leaves out the "\n", so code that adds up lines to find a start adds 1 for
        // each. A line has at least one row, even when it is empty.
        lines_.push_back({end - start, size_t(std::max(rows, 1) - 1)});
        // The test comes after the push, so empty text has one line and text that ends in "\n" has
        // a last, empty one.
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

int BlockTextLayout::utf16_at(size_t display_offset) const {
    return int(utf16_of_byte_[std::min(display_offset, text_.size())]);
}

// Positions outside the text are cut to its start or end.
size_t BlockTextLayout::byte_at(int utf16) const {
    if (utf16 <= 0) return 0;
    return byte_of_utf16_[std::min<size_t>(size_t(utf16), byte_of_utf16_.size() - 1)];
}

// Gives the row and the x in item pixels, relative to the text's own top left corner. A position
// for which Qt finds no line is taken to be on the last row.
std::pair<int, float> BlockTextLayout::row_and_x(size_t display_offset) const {
    if (layout_.lineCount() == 0) return {0, 0};
    const int u = utf16_at(display_offset);
    QTextLine line = layout_.lineForTextPosition(u);
    if (!line.isValid()) line = layout_.lineAt(layout_.lineCount() - 1);
    return {line.lineNumber(), float(line.cursorToX(u) / factor_)};
}

qreal BlockTextLayout::font_px() const { return layout_.font().pixelSize() / factor_; }

// Adds origin_, so the point is in the coordinates of the item's parent once update_origin() has
// run. The y is the top of the row, not the baseline.
std::optional<Point> BlockTextLayout::position_for(size_t display_offset) const {
    if (display_offset > text_.size()) return std::nullopt;
    const auto [row, x] = row_and_x(display_offset);
    return Point{float(origin_.x()) + x, float(origin_.y()) + float(row) * line_height_};
}

int BlockTextLayout::first_row_of_line(size_t line) const {
    return line < line_first_row_.size() ? line_first_row_[line] : 0;
}

// Takes x from the text's left edge and y from the top of the logical line, and returns a byte
// offset within that line. The row is clamped to the line's own rows: with rows 20 high, y = 45
// means its third row, or its last if it has fewer.
size_t BlockTextLayout::closest_boundary(size_t line, float x, float y) const {
    if (line >= lines_.size() || layout_.lineCount() == 0) return 0;
    size_t line_start = 0;
    for (size_t i = 0; i < line; ++i) line_start += lines_[i].length + 1;
    const int rows = int(lines_[line].wrap_points) + 1;
    const int row = std::min(layout_.lineCount() - 1,
                             first_row_of_line(line) + std::clamp(int(y / line_height_), 0, rows - 1));
    const QTextLine qline = layout_.lineAt(row);
    const int lo = utf16_at(line_start);
    const int hi = utf16_at(line_start + lines_[line].length);
    // The clamp holds the result within this line; a row can also contain the separator, and a
    // position behind that would already belong to the next line.
    const int u = std::clamp(qline.xToCursor(x * factor_, QTextLine::CursorBetweenCharacters), lo, hi);
    return byte_at(u) - line_start;
}

// The strict counterpart of closest_boundary(): it finds the character under the point instead of
// the nearest gap, and gives nothing to the left or right of the row's text. The y is still
// clamped to the line's rows, so a point above or below does find a row.
std::optional<size_t> BlockTextLayout::index_at(size_t line, float x, float y) const {
    if (line >= lines_.size() || layout_.lineCount() == 0) return std::nullopt;
    size_t line_start = 0;
    for (size_t i = 0; i < line; ++i) line_start += lines_[i].length + 1;
    const int rows = int(lines_[line].wrap_points) + 1;
    const int row = std::min(layout_.lineCount() - 1,
                             first_row_of_line(line) + std::clamp(int(y / line_height_), 0, rows - 1));
    const QTextLine qline = layout_.lineAt(row);
    if (x < 0 || x * factor_ > qline.naturalTextWidth()) return std::nullopt;
    const int u = qline.xToCursor(x * factor_, QTextLine::CursorOnCharacter);
    const size_t at = byte_at(u);
    // Turns away the separator and positions behind the last character, which are not characters
    // of this line.
    if (at < line_start || at >= line_start + lines_[line].length) return std::nullopt;
    return at - line_start;
}

// The highlight as up to three rectangles, relative to the text's top left corner. From row 1 to
// row 4 with rows 20 high they span 20 to 40, 40 to 80 and 80 to 100, and all but the last run to
// the full width. Offsets beyond the text give none.
std::vector<QRectF> BlockTextLayout::range_rects(size_t start, size_t end, bool continues) const {
    if (start > text_.size() || end > text_.size()) return {};
    const auto [row_s, x_s] = row_and_x(start);
    const auto [row_e, x_e] = row_and_x(end);
    const float h = line_height_;
    // When the range goes on in the next block, the last row is filled to the full width, or 6
    // past the text if that is further.
    const float right = continues ? std::max(width_, x_e + 6) : x_e;
    std::vector<QRectF> out;
    if (row_s == row_e) {
        out.emplace_back(QPointF(x_s, row_s * h), QPointF(right, (row_s + 1) * h));
        return out;
    }
    out.emplace_back(QPointF(x_s, row_s * h), QPointF(width_, (row_s + 1) * h));
    if (row_e > row_s + 1) out.emplace_back(QPointF(0, (row_s + 1) * h), QPointF(width_, row_e * h));
    out.emplace_back(QPointF(0, row_e * h), QPointF(right, (row_e + 1) * h));
    return out;
}

// Unlike range_rects(), follows the text's real extent on each row and skips rows that the range
// does not touch. The row number comes along because paint_text() needs it to find the baseline.
std::vector<std::pair<int, QRectF>> BlockTextLayout::segments(size_t start, size_t end) const {
    std::vector<std::pair<int, QRectF>> out;
    const int us = utf16_at(start);
    const int ue = utf16_at(end);
    for (int row = 0; row < layout_.lineCount(); ++row) {
        const QTextLine line = layout_.lineAt(row);
        const int a = std::max(us, line.textStart());
        const int b = std::min(ue, line.textStart() + line.textLength());
        if (a >= b) continue;
        const qreal x1 = line.cursorToX(a) / factor_;
        const qreal x2 = line.cursorToX(b) / factor_;
        // In right-to-left text the end can lie to the left of the start, hence the minimum and
        // the absolute width.
        out.emplace_back(row, QRectF(std::min(x1, x2), row * line_height_, std::abs(x2 - x1), line_height_));
    }
    return out;
}

// ---- BlockItem ----

BlockItem::BlockItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

// Keeps the last runs together with a copy of all their inputs and rebuilds them only when one
// differs. Returning the same pointer for the same inputs also lets set_paint() keep its layout
// without comparing the contents.
std::shared_ptr<const BlockRuns> BlockItem::runs_for(const Block& block, const BaseFont& base, const Palette& palette,
                                     const std::optional<ByteRange>& composition, const std::string& placeholder) {
    std::optional<std::pair<size_t, size_t>> range;
    if (composition) range = std::pair{composition->start, composition->end};
    // The block is compared last because it can be the largest input; a difference found earlier
    // ends the comparison.
    const bool same = runs_source_ && runs_source_->composition == range && runs_source_->weight == base.weight &&
                      runs_source_->color == base.color && runs_source_->family == base.family &&
                      runs_source_->placeholder == placeholder && runs_source_->palette == palette &&
                      runs_source_->block == block;
    if (!same) {
        runs_ = std::make_shared<const BlockRuns>(styled_runs(block, base, palette, composition, placeholder));
        runs_source_ = RunsSource{block, base.family, base.weight, base.color, palette, range, placeholder};
    }
    return runs_;
}

// In this item's own coordinates. isVisible() also takes the parents into account, so a hidden
// block reports no checkbox although set_paint() leaves the child as it was.
std::optional<QRectF> BlockItem::checkbox() const {
    if (!check_ || !check_->isVisible()) return std::nullopt;
    return QRectF(check_->x(), check_->y(), check_->width(), check_->height());
}

// Takes over a new look, lays the text out again if needed, sizes the item and returns the block's
// height without the name-tag room. The caller adds up these heights and then calls place().
float BlockItem::set_paint(BlockPaint paint, float width) {
    // Has to be worked out before paint_ is replaced by the move.
    const bool same = paint == paint_ && width == width_;
    paint_ = std::move(paint);
    // An unchanged look keeps its height; a hidden block has none (and no name-tag room).
    if (same) return paint_.hidden ? 0 : float(height()) - tag_height * paint_.scale;
    ++change_count_;
    width_ = width;
    const float s = paint_.scale;
    if (paint_.hidden) {
        setVisible(false);
        setHeight(0);
        text_.reset();
        return 0;
    }
    setVisible(true);
    const float spacing = paint_.spacing * s;
    const auto list_level = innermost_list_level(paint_.list);
    float x = 0;
    // Negative means that this block shows no marker.
    marker_x_ = -1;
    // A quote indents by 13 and a list by 22, so a list inside a quote has its marker at 13 and
    // its content at 35. paint() walks the path with the same numbers; change both together.
    for (size_t i = 0; i < paint_.list.size(); ++i) {
        if (paint_.list[i].kind == ContainerKind::Blockquote) {
            x += 13 * s;
        } else {
            if (list_level && i == *list_level && paint_.list[i].starts_item) marker_x_ = x;
            x += 22 * s;
        }
    }
    const float content_width = std::max(0.0f, width - x);
    const float font_px = paint_.font.size * s;
    const float line_px = paint_.font.size * paint_.font.line_factor * s;
    float content_height = 0;
    if (is_text_kind(paint_.kind)) {
        const bool code = paint_.kind == BlockKind::CodeBlock;
        const float text_width = std::max(1.0f, content_width - (code ? 24 * s : 0));
        // Rewrapping is costly, so a change of caret or selection alone keeps the layout. The
        // contents of the runs are compared only when the pointers differ. Colours count as well,
        // since the layout's formats contain them.
        if (!text_ || text_->width() != text_width || text_->line_height() != line_px || layout_font_px_ != font_px ||
            !layout_runs_ || (layout_runs_ != paint_.runs && *layout_runs_ != *paint_.runs)) {
            text_ = std::make_shared<BlockTextLayout>(*paint_.runs, font_px, line_px, text_width);
            layout_runs_ = paint_.runs;
            layout_font_px_ = font_px;
            ++layout_count_;
        }
        // The code box pads 12 on the left and 9 at the top; the 24 taken off the width and the 18
        // added to the height are both sides together.
        text_offset_ = QPointF(x + (code ? 12 * s : 0), spacing + (code ? 9 * s : 0));
        content_height = std::max(text_->height(), line_px) + (code ? 18 * s : 0);
    } else {
        text_.reset();
        if (paint_.kind == BlockKind::HorizontalRule) {
            content_height = 18 * s + std::max(1.0f, s);
        } else {
            const SizedFont label = sized_font(onest, 13 * s);
            // Adds 4 of margin above and below the card, 18 of inner padding, and the icon's 14 or
            // the label's height, whichever is larger.
            content_height =
                8 * s + 18 * s + std::max<float>(14 * s, float(QFontMetricsF(label.font).height() / label.factor));
        }
    }
    content_ = QRectF(x, spacing, content_width, content_height);

    // The checkbox of a task item, named so that tests and the pointer find it.
    const bool task = marker_x_ >= 0 && list_level && paint_.list[*list_level].kind == ContainerKind::TaskList;
    if (task) {
        // Created for the first task item and then kept; when the block stops being one, it is
        // only hidden.
        if (!check_) check_ = new QQuickItem(this);
        check_->setObjectName(QStringLiteral("task-check-%1").arg(paint_.index));
        check_->setVisible(true);
        const float box = 15 * s;
        // Children don't follow the painter's translation, so the name-tag room is added here,
        // while paint() leaves it out. The box is centred on the first text row: a row of 21.7
        // puts it 3.35 below the row's top.
        check_->setPosition(QPointF(marker_x_, tag_height * s + spacing + (line_px - box) / 2));
        check_->setSize(QSizeF(box, box));
    } else if (check_) {
        check_->setVisible(false);
    }
    const float total = spacing + content_height;
    setWidth(width);
    // The item is taller than the returned height by the name-tag room, which the early return at
    // the top takes off again.
    setHeight(total + tag_height * s);
    update_origin();
    update();
    return total;
}

// The y is the block's top without the name-tag room, so the item itself starts higher and
// overlaps the block above: at scale 1, y = 100 puts the item at 85.
void BlockItem::place(float y) {
    setY(y - tag_height * paint_.scale);
    update_origin();
}

// Needed after each change of position, text_offset_ or layout; otherwise position_for() answers
// for the old place.
void BlockItem::update_origin() {
    if (text_) text_->set_origin(QPointF(x(), y() + tag_height * paint_.scale) + text_offset_);
}

void BlockItem::paint(QPainter* painter) {
    if (paint_.hidden) return;
    const float s = paint_.scale;
    const Palette& palette = paint_.palette;
    painter->setRenderHint(QPainter::Antialiasing);
    // From here on 0 is the block's top below the name-tag room, the same coordinates that
    // content_ and text_offset_ use.
    painter->translate(0, tag_height * s);
    const float spacing = paint_.spacing * s;
    const float body_bottom = content_.bottom();

    // Quote bars and list markers.
    float x = 0;
    const auto list_level = innermost_list_level(paint_.list);
    for (size_t i = 0; i < paint_.list.size(); ++i) {
        const ListLevel& level = paint_.list[i];
        if (level.kind == ContainerKind::Blockquote) {
            // A quote that goes on from the block above starts its bar at 0 and so covers the
            // spacing, which joins the bars of neighbouring blocks into one.
            const float top = level.starts_container ? spacing : 0;
            QPainterPath bar;
            bar.addRoundedRect(QRectF(x, top, 3 * s, body_bottom - top), 2 * s, 2 * s);
            painter->fillPath(bar, palette.border);
            x += 13 * s;
            continue;
        }
        if (list_level && i == *list_level && level.starts_item) {
            const float line_px = paint_.font.size * paint_.font.line_factor * s;
            const QRectF box(x, spacing, 22 * s, line_px);
            if (level.kind == ContainerKind::TaskList) {
                // The half-pixel inset keeps the 1-wide outline inside the 15-wide box, since a
                // pen draws half its width on either side of the path.
                const QRectF check(x + 0.5, spacing + (line_px - 15 * s) / 2 + 0.5, 15 * s - 1, 15 * s - 1);
                QPainterPath path;
                path.addRoundedRect(check, 4 * s, 4 * s);
                if (level.checked) {
                    painter->fillPath(path, palette.primary_background);
                    painter->setPen(QPen(palette.primary_background, 1));
                    painter->drawPath(path);
                    const QRectF mark(check.center() - QPointF(5.5 * s, 5.5 * s), QSizeF(11 * s, 11 * s));
                    draw_icon(painter, QStringLiteral("icons/check.svg"), mark, palette.primary_foreground);
                } else {
                    painter->setPen(QPen(palette.input_border, 1));
                    painter->setBrush(Qt::NoBrush);
                    painter->drawPath(path);
                }
            } else {
                painter->setPen(palette.muted_foreground);
                draw_sized_text(painter, sized_font(paint_.font.family, paint_.font.size * s), box,
                                Qt::AlignLeft | Qt::AlignVCenter, paint_.marker);
            }
        }
        x += 22 * s;
    }

    // The content: selection of a whole rule or card, code box, rule, card.
    if (paint_.selected_whole && !is_text_kind(paint_.kind)) {
        // Text blocks show their selection as row highlights in paint_text() instead.
        QPainterPath path;
        path.addRoundedRect(content_, 4 * s, 4 * s);
        painter->fillPath(path, palette.selection_background);
    }
    if (paint_.kind == BlockKind::CodeBlock) {
        QPainterPath path;
        path.addRoundedRect(content_, 8 * s, 8 * s);
        painter->fillPath(path, palette.muted_background);
    } else if (paint_.kind == BlockKind::HorizontalRule) {
        // Drawn 9 below the content's top; set_paint() reserves 18 plus the line's thickness, so
        // the rule sits in the middle.
        painter->fillRect(QRectF(content_.x(), content_.y() + 9 * s, content_.width(), std::max(1.0f, s)), palette.border);
    } else if (!is_text_kind(paint_.kind)) {
        const QRectF card = content_.adjusted(0.5, 4 * s + 0.5, -0.5, -4 * s - 0.5);
        QPainterPath path;
        path.addRoundedRect(card, 10 * s, 10 * s);
        painter->fillPath(path, palette.secondary_background);
        painter->setPen(QPen(palette.border, 1));
        painter->drawPath(path);
        const QRectF icon(card.x() + 12 * s, card.center().y() - 7 * s, 14 * s, 14 * s);
        draw_icon(painter, paint_.node_icon, icon, palette.muted_foreground);
        painter->setPen(palette.muted_foreground);
        // The 20 taken off the width is the gap of 8 after the icon plus a right padding of 12.
        draw_sized_text(painter, sized_font(onest, 13 * s),
                        QRectF(icon.right() + 8 * s, card.y(), card.right() - icon.right() - 20 * s, card.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, paint_.node_label);
    }
    if (text_) paint_text(painter);
}

// Paints in layers from back to front, all relative to the text's top left corner. The layout
// draws the whole text in one call, so whatever belongs beneath it has to be finished before that.
void BlockItem::paint_text(QPainter* painter) const {
    const float s = paint_.scale;
    const BlockTextLayout& layout = *text_;
    const float h = layout.line_height();
    painter->save();
    painter->translate(text_offset_);

    // 1. Highlights: other participants' selections, then the local one.
    auto highlight = [&](const RangeMark& range) {
        for (const QRectF& rect : layout.range_rects(range.start, range.end, range.continues))
            painter->fillRect(rect, range.color);
    };
    for (const RangeMark& range : paint_.remote_selections) highlight(range);
    if (paint_.selection) highlight(*paint_.selection);

    // 2. Run backgrounds (chips, inline code), the text, underlines and strikes.
    size_t at = 0;
    for (const StyledRun& run : paint_.runs->runs) {
        if (run.style.background) {
            for (const auto& [row, rect] : layout.segments(at, at + run.length)) {
                QPainterPath path;
                // Trimming 2 at the top and bottom leaves a gap of 4 between the backgrounds of
                // neighbouring rows.
                path.addRoundedRect(rect.adjusted(-1 * s, 2 * s, 1 * s, -2 * s), 4 * s, 4 * s);
                painter->fillPath(path, *run.style.background);
            }
        }
        at += run.length;
    }
    painter->save();
    // Brings the enlarged layout back to item pixels. The restore after drawing matters, because
    // the decorations and carets below are already in item pixels.
    painter->scale(1 / layout.factor(), 1 / layout.factor());
    layout.qt().draw(painter, QPointF(0, 0));
    painter->restore();
    at = 0;
    for (const StyledRun& run : paint_.runs->runs) {
        if (run.style.underline || run.style.strike) {
            // Measured with the run's own family, as inline code has other metrics than the text
            // around it. The results are in enlarged units and are divided by k.
            const SizedFont sized = sized_font(run.style.family, paint_.font.size * s);
            const QFontMetricsF metrics(sized.font);
            const qreal k = sized.factor;
            for (const auto& [row, rect] : layout.segments(at, at + run.length)) {
                const QTextLine line = layout.qt().lineAt(row);
                const qreal baseline = (line.y() + line.ascent()) / layout.factor();
                if (run.style.underline) {
                    const QColor colour = run.style.underline->color.value_or(run.style.color);
                    // At least 1 below the baseline, then rounded to a whole position so that the
                    // thin line stays sharp.
                    painter->fillRect(QRectF(rect.x(), std::round(baseline + std::max(1.0, metrics.underlinePos() / k)),
                                             rect.width(), run.style.underline->thickness),
                                      colour);
                }
                if (run.style.strike) {
                    const QColor colour = run.style.strike->color.value_or(run.style.color);
                    painter->fillRect(QRectF(rect.x(), std::round(baseline - metrics.strikeOutPos() / k), rect.width(),
                                             run.style.strike->thickness),
                                      colour);
                }
            }
        }
        at += run.length;
    }

    // 3. The local caret, 1.5 wide and centred on its position.
    if (paint_.caret) {
        // The caret is an offset in the shown text; one beyond its end is drawn at the end.
        const auto [row, x] = layout.row_and_x(std::min(*paint_.caret, layout.display_length()));
        painter->fillRect(QRectF(x - 0.75 * s, row * h, 1.5 * s, h), paint_.palette.caret);
    }

    // 4. Other participants' carets with their name tags above the line.
    for (const CaretMark& caret : paint_.remote_carets) {
        const auto [row, x] = layout.row_and_x(std::min(caret.offset, layout.display_length()));
        const float left = x - 1 * s;
        painter->fillRect(QRectF(left, row * h, 2 * s, h), caret.color);
        if (caret.name.isEmpty()) continue;
        SizedFont font = sized_font(onest, 10.5 * s);
        font.font.setWeight(QFont::Medium);
        const qreal name_width = QFontMetricsF(font.font).horizontalAdvance(caret.name) / font.factor;
        // The tag stands on top of the caret's row. On the first row it reaches above the text,
        // where the spacing and the name-tag room leave space for it. The width adds 4 of padding
        // on each side of the name.
        const QRectF tag(left, row * h - 15 * s, name_width + 8 * s, 15 * s);
        QPainterPath path;
        path.addRoundedRect(tag, 3 * s, 3 * s);
        painter->fillPath(path, caret.color);
        painter->setPen(Qt::white);
        draw_sized_text(painter, font, tag.adjusted(4 * s, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caret.name);
    }
    painter->restore();
}

}  // namespace rich_text
