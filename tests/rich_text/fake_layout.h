/*
 * Gives the tests a text layout whose pixel positions can be worked out by hand, and attaches one
 * to each text block of an editor. FakeLayout splits its text at line feeds once, on construction,
 * and answers later queries from the stored line lengths and start offsets. lay_out builds each
 * block's display text, with chips replaced by their labels, and records the replacements in a
 * DisplayMap. The layouts hold a copy of the text, so lay_out has to run again after the document
 * changes.
 */
#pragma once

// A monospace layout of ASCII display text: every character 10 px wide, rows 20 px high,
// lines wrapped every `columns` characters. Stands in for the view's text layout.

#include <cmath>

#include "rich_text/editor.h"
#include "rich_text/unicode.h"

namespace rt_test {

// Offsets are bytes, so a character of several bytes would take several columns. columns must not
// be zero, because the queries divide by it.
class FakeLayout final : public rich_text::TextLayout {
public:
    static constexpr float char_width = 10;
    static constexpr float row_height = 20;

    FakeLayout(std::string text, size_t columns, rich_text::Point origin) : text_(std::move(text)), columns_(columns), origin_(origin) {
        size_t start = 0;
        while (true) {
            // Reads text_ because the parameter has already been moved from.
            const size_t end = text_.find('\n', start);
            const size_t length = (end == std::string::npos ? text_.size() : end) - start;
            // A line that exactly fills its rows gets no extra one: with 5 columns, length 10
            // gives (10 - 1) / 5 = 1 wrap point, so two rows. Length 0 is handled apart because 0
            // - 1 would wrap round.
            lines_.push_back({length, length == 0 ? 0 : (length - 1) / columns_});
            starts_.push_back(start);
            // Tested after the push, so empty text, or a final line feed, still yields a line of
            // length 0.
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    const std::vector<rich_text::LayoutLine>& lines() const override { return lines_; }
    float line_height() const override { return row_height; }
    size_t display_length() const override { return text_.size(); }
    float height() const {
        float h = 0;
        for (const auto& line : lines_) h += (line.wrap_points + 1) * row_height;
        return h;
    }
    std::optional<rich_text::Point> position_for(size_t d) const override {
        float top = origin_.y;
        for (size_t i = 0; i < lines_.size(); ++i) {
            // The <= lets the offset of a line feed stand for the end of its line.
            if (d <= starts_[i] + lines_[i].length) {
                const size_t column = d - starts_[i];
                // The cap keeps the end of a full last row on that row: offset 10 of 10 with 5
                // columns gives row 1, x 50, not row 2.
                const size_t row = std::min(column / columns_, lines_[i].wrap_points);
                return rich_text::Point{origin_.x + (column - row * columns_) * char_width, top + row * row_height};
            }
            top += (lines_[i].wrap_points + 1) * row_height;
        }
        return std::nullopt;
    }
    // x and y count from the line's own top left corner, and the result from the line's start.
    // Rounds to the nearer edge, so x 19 gives column 2, where index_at gives 1.
    size_t closest_boundary(size_t line, float x, float y) const override {
        const size_t row = std::min(static_cast<size_t>(std::max(0.0f, y) / row_height), lines_[line].wrap_points);
        const size_t row_start = row * columns_;
        const size_t row_length = std::min(columns_, lines_[line].length - std::min(row_start, lines_[line].length));
        const long column = std::lround(x / char_width);
        return row_start + static_cast<size_t>(std::clamp<long>(column, 0, static_cast<long>(row_length)));
    }
    std::optional<size_t> index_at(size_t line, float x, float y) const override {
        const size_t row = std::min(static_cast<size_t>(std::max(0.0f, y) / row_height), lines_[line].wrap_points);
        const size_t row_start = row * columns_;
        const size_t row_length = std::min(columns_, lines_[line].length - std::min(row_start, lines_[line].length));
        // Must come before the cast, since a negative float may not be converted to an unsigned
        // type.
        if (x < 0) return std::nullopt;
        const size_t column = static_cast<size_t>(x / char_width);
        if (column >= row_length) return std::nullopt;
        return row_start + column;
    }

private:
    std::string text_;
    size_t columns_;
    rich_text::Point origin_;
    std::vector<rich_text::LayoutLine> lines_;
    std::vector<size_t> starts_;
};

// Lays out every text block of the editor's document one under another, `gap` pixels apart.
inline void lay_out(rich_text::EditorCore& editor, size_t columns, float gap = 10) {
    // Blocks that hold no text keep nullopt, yet still take up 10 px and the gap.
    editor.block_layouts.assign(editor.document.blocks.size(), std::nullopt);
    float y = 0;
    for (size_t i = 0; i < editor.document.blocks.size(); ++i) {
        const rich_text::Block& block = editor.document.blocks[i];
        if (!block.holds_text()) {
            y += 10 + gap;
            continue;
        }
        rich_text::DisplayMap map;
        std::string display;
        size_t offset = 0;
        for (size_t c = 0; c < block.chars.size(); ++c) {
            const size_t length = rich_text::unicode::sequence_length(static_cast<unsigned char>(block.text[offset]));
            if (auto label = rich_text::inline_chip_label(block.chars[c])) {
                // Ties the chip's byte offset in the block to its label's place in the display
                // text. In "x@Bobyz" the chip starts at byte 1 of both, but the label is 4 bytes
                // long.
                map.spans.push_back({offset, display.size(), label->size()});
                display += *label;
            } else {
                display.append(block.text, offset, length);
            }
            offset += length;
        }
        auto layout = std::make_shared<FakeLayout>(display, columns, rich_text::Point{0, y});
        editor.block_layouts[i] = rich_text::BlockLayout{layout, map, rich_text::Rect{0, y, columns * FakeLayout::char_width, layout->height()}};
        y += layout->height() + gap;
    }
}

}  // namespace rt_test
