// Platform text input (UTF-16 at the edge, UTF-8 inside) and pointer handling of EditorCore.

#include <algorithm>
#include <cmath>

#include "rich_text/editor.h"
#include "rich_text/unicode.h"

namespace rich_text {

// Counts whole characters up to the byte offset, so an offset inside a character counts that
// character in full. With a one-byte letter followed by a four-byte emoji, byte 5 gives 1 + 2 = 3
// units.
size_t utf16_from_byte(std::string_view text, size_t byte_offset) {
    byte_offset = std::min(byte_offset, text.size());
    size_t units = 0;
    for (size_t at = 0; at < byte_offset;) {
        units += unicode::utf16_length(unicode::decode_at(text, at));
        at += unicode::sequence_length(static_cast<unsigned char>(text[at]));
    }
    return units;
}

// An offset between the two halves of a surrogate pair rounds up to the end of the character: with
// that same letter and emoji, unit 2 gives byte 5. An offset past the end gives the text size.
size_t byte_from_utf16(std::string_view text, size_t utf16_offset) {
    size_t units = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (units >= utf16_offset) return at;
        units += unicode::utf16_length(unicode::decode_at(text, at));
        at += unicode::sequence_length(static_cast<unsigned char>(text[at]));
    }
    return text.size();
}

// Offsets count within the block that holds the selection head. `used` receives the range after
// rounding to whole characters: units 1 to 2 of a letter and an emoji are reported back as 1 to 3.
std::string EditorCore::input_text_in_range(Utf16Range range, Utf16Range* used) const {
    const std::string& text = document.head_block().text;
    const size_t b1 = byte_from_utf16(text, range.start);
    // A reversed range yields an empty string, as the subtraction below must not go under zero.
    const size_t b2 = std::max(b1, byte_from_utf16(text, range.end));
    if (used) *used = {utf16_from_byte(text, b1), utf16_from_byte(text, b2)};
    return text.substr(b1, b2 - b1);
}

// An anchor in another block has no offset in this text, so the selection is then reported as a
// caret at the head. The flag is true when the head lies before the anchor.
Utf16Selection EditorCore::input_selected_range() const {
    const Selection& selection = document.selection;
    const std::string& text = document.head_block().text;
    const size_t h = std::min<size_t>(selection.head.offset, text.size());
    const size_t a = selection.anchor.block == selection.head.block ? std::min<size_t>(selection.anchor.offset, text.size()) : h;
    return {{utf16_from_byte(text, std::min(a, h)), utf16_from_byte(text, std::max(a, h))}, h < a};
}

std::optional<Utf16Range> EditorCore::input_marked_range() const {
    if (!marked_range) return std::nullopt;
    const std::string& text = document.head_block().text;
    return Utf16Range{utf16_from_byte(text, marked_range->start), utf16_from_byte(text, marked_range->end)};
}

void EditorCore::input_unmark() {
    marked_range.reset();
    redraw();
}

namespace {
// Picks what the incoming text replaces: the explicit range first, then the composition in
// progress, and otherwise the selection as it stands.
void select_for_replacement(RichDocument& document, const std::optional<Utf16Range>& range,
                            const std::optional<ByteRange>& marked) {
    const uint64_t block = document.selection.head.block;
    const std::string& text = document.blocks[block].text;
    if (range) {
        document.selection = {{block, byte_from_utf16(text, range->start)}, {block, byte_from_utf16(text, range->end)}};
    } else if (marked) {
        // The end is clamped first and the start against it, so a mark of 8 to 9 in a 6-byte text
        // becomes an empty range at 6.
        const size_t end = std::min(marked->end, text.size());
        document.selection = {{block, std::min(marked->start, end)}, {block, end}};
    }
}
}  // namespace

void EditorCore::input_replace(std::optional<Utf16Range> range, const std::string& raw) {
    // An editor that takes no input keeps its selection and its picker state.
    if (!editable || !editing) {
        if (marked_range) input_unmark();
        return;
    }
    const std::string text = unicode::make_valid_utf8(raw);
    // The old mark is read here, so it may be dropped only afterwards.
    select_for_replacement(document, range, marked_range);
    marked_range.reset();
    // A dismissed picker stays closed while its query grows; a newly typed "@" starts another.
    if (text.find('@') != std::string::npos) mention_dismissed.reset();
    edit(false, [&] { document.insert_text(text); });
}

// Without an explicit range, each composition update replaces the text marked by the one before,
// then marks the new text. `selected` counts UTF-16 units from the start of the inserted text, not
// from the start of the block.
void EditorCore::input_replace_and_mark(std::optional<Utf16Range> range, const std::string& raw,
                                        std::optional<Utf16Range> selected) {
    // No composition starts in an editor that takes no input; one under way when it stopped ends.
    if (!editable || !editing) {
        if (marked_range) input_unmark();
        return;
    }
    const std::string text = unicode::make_valid_utf8(raw);
    select_for_replacement(document, range, marked_range);
    // Taken before the edit, because the new mark and selection are measured from where the text
    // goes in.
    const TextPosition p = document.selection.start();
    edit(false, [&] {
        const CharInfo style = document.caret_style();
        document.insert_styled(text, std::vector<CharInfo>(unicode::char_count(text), style));
    });
    if (text.empty()) {
        marked_range.reset();
    } else {
        // The mark is in bytes: a 3-byte text inserted at offset 4 marks 4 to 7.
        marked_range = ByteRange{p.offset, p.offset + text.size()};
    }
    if (selected) {
        document.selection = {{p.block, p.offset + byte_from_utf16(text, selected->start)},
                              {p.block, p.offset + byte_from_utf16(text, selected->end)}};
    }
    redraw();
}

// The rectangle starts at the range's first character and is one row high. An end that wraps to a
// point further left gives width 0 instead of a negative width.
std::optional<Rect> EditorCore::input_bounds_for_range(Utf16Range range) const {
    const BlockLayout* layout = layout_of(document.selection.head.block);
    if (!layout) return std::nullopt;
    const std::string& text = document.head_block().text;
    const auto p = layout->text->position_for(display_offset(*layout, byte_from_utf16(text, range.start)));
    const auto q = layout->text->position_for(display_offset(*layout, byte_from_utf16(text, range.end)));
    if (!p || !q) return std::nullopt;
    return Rect{p->x, p->y, std::max(p->x, q->x) - p->x, layout->text->line_height()};
}

// Looks only in the block of the selection head, even when the point is over another block, since
// the offsets count within that text.
std::optional<size_t> EditorCore::input_index_for_point(Point point) const {
    const BlockLayout* layout = layout_of(document.selection.head.block);
    if (!layout) return std::nullopt;
    const auto hit = hit_test_block(*layout, point.x, point.y);
    if (!hit) return std::nullopt;
    const std::string& text = document.head_block().text;
    return utf16_from_byte(text, std::min(*hit, text.size()));
}

void EditorCore::input_insert_item(const ClipboardItem& item) {
    if (const auto text = item.text()) input_replace(std::nullopt, *text);
}

// Takes the block nearest in the vertical direction, so points in the gaps between blocks still
// land. With blocks at 0 to 20 and 30 to 50, y 24 is 4 from the first and 6 from the second, so
// the first wins; a tie goes to the earlier block.
std::optional<TextPosition> EditorCore::hit_test(Point point) const {
    std::optional<uint64_t> best;
    float best_distance = 0;
    for (uint64_t i = 0; i < block_layouts.size() && i < document.blocks.size(); ++i) {
        const BlockLayout* layout = layout_of(i);
        if (!layout) continue;
        const Rect& bounds = *layout->bounds;
        float distance = 0;
        if (point.y < bounds.y) {
            distance = bounds.y - point.y;
        } else if (point.y > bounds.y + bounds.height) {
            distance = point.y - (bounds.y + bounds.height);
        }
        if (!best || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    if (!best) return std::nullopt;
    const auto offset = hit_test_block(*layout_of(*best), point.x, point.y);
    if (!offset) return std::nullopt;
    return fit(TextPosition{*best, *offset});
}

// Unlike hit_test, this needs the point to be inside a block and on a character, so blank space
// beside a link does not count.
std::optional<std::string> EditorCore::link_at_point(Point point) const {
    for (uint64_t i = 0; i < block_layouts.size() && i < document.blocks.size(); ++i) {
        const BlockLayout* layout = layout_of(i);
        if (!layout) continue;
        const Rect& bounds = *layout->bounds;
        if (!(point.x >= bounds.x && point.x < bounds.x + bounds.width && point.y >= bounds.y &&
              point.y < bounds.y + bounds.height))
            continue;
        const TextLayout& text = *layout->text;
        float top = bounds.y;
        size_t start = 0;
        for (size_t line = 0; line < text.lines().size(); ++line) {
            const float height = static_cast<float>(text.lines()[line].wrap_points + 1) * text.line_height();
            if (top + height > point.y) {
                const auto index = text.index_at(line, point.x - bounds.x, point.y - top);
                if (!index) return std::nullopt;
                const Block& block = document.blocks[i];
                const size_t offset = std::min(document_offset(layout->map, start + *index), block.text.size());
                const size_t c = block.char_index(offset);
                if (c >= block.chars.size()) return std::nullopt;
                const Mark* link = block.chars[c].first_mark("link");
                if (!link || !link->attrs.is_object()) return std::nullopt;
                const auto href = link->attrs.find("href");
                if (href == link->attrs.end() || !href->is_string()) return std::nullopt;
                return href->get<std::string>();
            }
            top += height;
            // One more for the "\n": after a 5-byte first line the next starts at 6.
            start += text.lines()[line].length + 1;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {
// An empty heading or list item already counts as content.
bool blank(const RichDocument& document) {
    for (const Block& block : document.blocks) {
        if (block.kind != BlockKind::Paragraph || !block.list.empty()) return false;
        if (!block.text.empty()) return false;
    }
    return true;
}
}  // namespace

// The link under the press is only remembered here; mouse_up decides whether to open it. Focus is
// requested even when the press hits no block.
void EditorCore::mouse_down(Point point, int click_count, bool shift) {
    if (has_view_mode && editable && blank(document) && !editing) {
        editing = true;
        after_change();
        emit(RichEditorEvent::EditingChanged);
    }
    if ((!has_focus || !has_focus()) && on_request_focus) on_request_focus();
    const auto hit = hit_test(point);
    if (!hit) return;
    Selection next;
    if (click_count == 2) {
        next = document.word_at(hit->block, hit->offset);
    } else if (click_count >= 3) {
        next = {{hit->block, 0}, {hit->block, document.blocks[hit->block].text.size()}};
    } else if (shift) {
        next = {document.selection.anchor, *hit};
    } else {
        next = Selection::caret(*hit);
    }
    pressed_link = click_count == 1 && !shift ? link_at_point(point) : std::nullopt;
    marked_range.reset();
    document.selection = next;
    document.pending.reset();
    mouse_selecting = true;
    after_change();
}

void EditorCore::mouse_drag(Point point) {
    if (!mouse_selecting) return;
    const auto hit = hit_test(point);
    if (!hit || *hit == document.selection.head) return;
    document.selection.head = *hit;
    document.pending.reset();
    after_change();
}

// Both press states are cleared before the early returns, so neither carries over to the next
// press. The link opens only if the selection is still a caret and the release is over the same
// href.
void EditorCore::mouse_up(Point point) {
    const std::optional<std::string> link = std::exchange(pressed_link, std::nullopt);
    const bool was_selecting = std::exchange(mouse_selecting, false);
    if (!was_selecting || !document.selection.collapsed() || !link) return;
    if (link_at_point(point) != link) return;
    if (is_openable_link(*link) && on_open_url) on_open_url(*link);
}

void EditorCore::hover(Point point) {
    // A drag selection turns hovering off, and a redraw follows only when the state flips.
    const bool hovering = !mouse_selecting && link_at_point(point).has_value();
    if (hovering == link_hovered) return;
    link_hovered = hovering;
    redraw();
}

}  // namespace rich_text
