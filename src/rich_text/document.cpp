// Text editing primitives and caret steps of RichDocument, and the block-edge edits (breaks).

#include "rich_text/model.h"
#include "rich_text/shortcuts.h"
#include "rich_text/unicode.h"

namespace rich_text {

namespace {

Block& block_at(std::vector<Block>& blocks, uint64_t index) {
    if (index >= blocks.size()) invariant_failed("a block index");
    return blocks[index];
}
}  // namespace

// Pending marks win outside code blocks; otherwise the style comes from the character before the
// caret, or from the first one at the start. With 3 characters before it, the caret reads index 2.
// The link mark is dropped so that typing after a link does not extend it.
CharInfo RichDocument::caret_style() const {
    const Block& block = blocks.at(selection.head.block);
    if (block.kind == BlockKind::CodeBlock) return CharInfo{};
    if (pending) return *pending;
    const size_t n = block.char_index(selection.head.offset);
    const size_t reference = n == 0 ? 0 : n - 1;
    if (reference >= block.chars.size()) return CharInfo{};
    return CharInfo{block.chars[reference].without_mark("link").marks, std::nullopt};
}

// Replaces the selection and relies on one style per character of `raw`: `chars` must stay in step
// with `text` for a byte offset to lead to the right entry.
void RichDocument::insert_styled(std::string_view raw, const std::vector<CharInfo>& raw_styles) {
    // Text from any caller is made valid here, so that steps and the JSON written never meet a
    // stray byte; the styles then follow the characters that are left.
    std::string valid;
    std::vector<CharInfo> fitted;
    std::string_view text = raw;
    const std::vector<CharInfo>* styles_ptr = &raw_styles;
    if (!unicode::is_valid_utf8(raw)) {
        valid = unicode::make_valid_utf8(raw);
        text = valid;
        fitted = raw_styles;
        fitted.resize(unicode::char_count(valid), raw_styles.empty() ? CharInfo{} : raw_styles.back());
        styles_ptr = &fitted;
    }
    const std::vector<CharInfo>& styles = *styles_ptr;
    delete_selection();
    const TextPosition head = selection.head;
    Block& block = block_at(blocks, head.block);
    if (head.offset > block.text.size()) invariant_failed("an offset of a block");
    const size_t index = block.char_index(head.offset);
    block.text.insert(head.offset, text);
    if (block.kind == BlockKind::CodeBlock) {
        block.chars.insert(block.chars.begin() + index, styles.size(), CharInfo{});
    } else {
        block.chars.insert(block.chars.begin() + index, styles.begin(), styles.end());
    }
    selection = Selection::caret({head.block, head.offset + text.size()});
}

// Newlines become block splits, so "a\n\nb" in a plain paragraph leaves an empty block between a
// and b. In a list item the second split meets an empty item and lifts it instead.
void RichDocument::insert_text(std::string_view raw) {
    const std::string valid = unicode::is_valid_utf8(raw) ? std::string() : unicode::make_valid_utf8(raw);
    const std::string_view text = valid.empty() ? raw : std::string_view(valid);
    size_t start = 0;
    bool first = true;
    while (true) {
        const size_t line_end = text.find('\n', start);
        const std::string_view piece =
            text.substr(start, line_end == std::string_view::npos ? std::string_view::npos : line_end - start);
        if (!first) split_block();
        first = false;
        if (!piece.empty()) {
            const CharInfo style = caret_style();
            std::optional<CharInfo> saved = std::move(pending);
            // Moving from an optional leaves it engaged, hence the reset. Held in `saved`, the
            // toggled marks survive the reset in delete_selection and apply to the next typed
            // character too.
            pending.reset();
            insert_styled(piece, std::vector<CharInfo>(unicode::char_count(piece), style));
            pending = std::move(saved);
            // Shortcuts are tried for pieces of one character, so a longer piece stays as it was
            // given. A block rule takes precedence over an inline one, and its caret is counted
            // from block b.
            if (unicode::char_count(piece) == 1) {
                const uint64_t b = selection.head.block;
                if (auto rule = shortcuts::block_rule(blocks[b], piece, selection.head.offset)) {
                    blocks.erase(blocks.begin() + b);
                    blocks.insert(blocks.begin() + b, rule->blocks.begin(), rule->blocks.end());
                    selection = Selection::caret({b + rule->caret_block, rule->caret_offset});
                    pending.reset();
                } else if (auto inline_result = shortcuts::inline_rule(blocks[b], selection.head.offset)) {
                    blocks[b] = std::move(inline_result->block);
                    const size_t offset = inline_result->caret_offset;
                    selection = Selection::caret({b, offset});
                    const Block& block = blocks[b];
                    const size_t n = block.char_index(offset);
                    const size_t reference = n == 0 ? 0 : n - 1;
                    CharInfo next;
                    if (reference < block.chars.size()) {
                        // Text typed next continues the style before the caret but without the
                        // mark just made, which would otherwise go on growing.
                        next = block.chars[reference].without_mark("link").without_mark(inline_result->mark);
                        next.inline_node.reset();
                    }
                    pending = std::move(next);
                }
            }
        }
        if (line_end == std::string_view::npos) break;
        start = line_end + 1;
    }
}

// Leaves a caret at the start of the removed range. A bare caret returns at once, keeping
// `pending`, so the inserting methods can call this unconditionally.
void RichDocument::delete_selection() {
    if (selection.collapsed()) return;
    const TextPosition start = selection.start();
    const TextPosition end = selection.end();
    if (end.block >= blocks.size()) invariant_failed("a block index");
    if (start.block == end.block) {
        Block& block = blocks[start.block];
        block = block.replace_range(start.offset, end.offset, "", CharInfo{});
    } else {
        const Block& first = blocks[start.block];
        Block merged = first.replace_range(start.offset, first.text.size(), "", CharInfo{});
        const Block& last = blocks[end.block];
        auto [tail_text, tail_chars] = last.slice(end.offset, last.text.size());
        merged.text += tail_text;
        merged.chars.insert(merged.chars.end(), tail_chars.begin(), tail_chars.end());
        // Both remainders are taken before the erase, which invalidates `last`. A selection from
        // block 2 to block 5 removes 3, 4 and 5.
        blocks.erase(blocks.begin() + start.block + 1, blocks.begin() + end.block + 1);
        blocks[start.block] = std::move(merged);
    }
    selection = Selection::caret(start);
    pending.reset();
}

// `start` and `count` refer to the list before the change, the caret to the list after it. Joining
// block 3 to block 2 has start 2 and count 2, puts in one block and sets the caret in block 2.
void RichDocument::apply(BlockReplacement replacement) {
    blocks.erase(blocks.begin() + replacement.start, blocks.begin() + replacement.start + replacement.count);
    blocks.insert(blocks.begin() + replacement.start, replacement.blocks.begin(), replacement.blocks.end());
    selection = Selection::caret(replacement.caret);
    pending.reset();
}

// Within the text, the head is stepped over the next character and delete_selection does the
// removal. At the end, join_forward may decline, which leaves the document as it was.
void RichDocument::delete_forward() {
    if (!selection.collapsed()) {
        delete_selection();
        return;
    }
    const TextPosition head = selection.head;
    const Block& block = block_at(blocks, head.block);
    if (head.offset < block.text.size()) {
        selection.head = step_right(head.block, head.offset, false);
        delete_selection();
        return;
    }
    if (auto replacement = breaks::join_forward(blocks, head.block)) apply(std::move(*replacement));
}

// Mirrors delete_forward by moving the anchor instead; at offset 0 join_backward decides between
// lifting, clearing the kind and joining.
void RichDocument::backspace() {
    if (!selection.collapsed()) {
        delete_selection();
        return;
    }
    const TextPosition head = selection.head;
    if (head.offset > 0) {
        selection.anchor = step_left(head.block, head.offset, false);
        delete_selection();
        return;
    }
    if (auto replacement = breaks::join_backward(blocks, head.block)) apply(std::move(*replacement));
}

void RichDocument::split_block() {
    delete_selection();
    const TextPosition head = selection.head;
    Block& block = block_at(blocks, head.block);
    if (block.kind == BlockKind::CodeBlock) {
        // Enter on an empty last line leaves the code block: with the text "x\n" and the caret at
        // 2, the trailing newline is removed and a paragraph opens below. Elsewhere a newline is
        // inserted.
        if (head.offset == block.text.size() && !block.text.empty() && block.text.back() == '\n') {
            block = block.replace_range(block.text.size() - 1, block.text.size(), "", CharInfo{});
            Block after = Block::make(BlockKind::Paragraph, next_item_path(block.list));
            blocks.insert(blocks.begin() + head.block + 1, std::move(after));
            selection = Selection::caret({head.block + 1, 0});
            pending.reset();
        } else {
            insert_styled("\n", {CharInfo{}});
        }
        return;
    }
    SplitResult split = breaks::split_at(block, head.offset);
    blocks.erase(blocks.begin() + head.block);
    blocks.insert(blocks.begin() + head.block, split.blocks.begin(), split.blocks.end());
    selection = Selection::caret({head.block + split.caret_block, split.caret_offset});
    pending.reset();
}

std::optional<uint64_t> RichDocument::previous_text_block(uint64_t index) const {
    for (uint64_t j = std::min<uint64_t>(index, blocks.size()); j > 0; --j)
        if (blocks[j - 1].holds_text()) return j - 1;
    return std::nullopt;
}

std::optional<uint64_t> RichDocument::next_text_block(uint64_t index) const {
    for (uint64_t j = index + 1; j < blocks.size(); ++j)
        if (blocks[j].holds_text()) return j;
    return std::nullopt;
}

std::optional<uint64_t> RichDocument::first_text_block() const {
    for (uint64_t j = 0; j < blocks.size(); ++j)
        if (blocks[j].holds_text()) return j;
    return std::nullopt;
}

// By word, whitespace is skipped first and then one run of a single class: in "foo  bar" offset 3
// goes past both spaces to 5, then to 8. The end of the text leads to the next text block, or
// nowhere when there is none.
TextPosition RichDocument::step_right(uint64_t b, size_t o, bool by_word) const {
    const std::string& text = blocks.at(b).text;
    if (o >= text.size()) {
        if (auto next = next_text_block(b)) return {*next, 0};
        return {b, o};
    }
    if (!by_word) return {b, o + unicode::sequence_length(static_cast<unsigned char>(text[o]))};
    size_t at = o;
    auto advance = [&] { at += unicode::sequence_length(static_cast<unsigned char>(text[at])); };
    while (at < text.size() && char_class(unicode::decode_at(text, at)) == CharClass::Whitespace) advance();
    if (at < text.size()) {
        const CharClass run = char_class(unicode::decode_at(text, at));
        while (at < text.size() && char_class(unicode::decode_at(text, at)) == run) advance();
    }
    return {b, at};
}

// By word, in "foo bar" offset 4 passes the space to 3, then the word to 0. Offset 0 leads to the
// end of the previous text block.
TextPosition RichDocument::step_left(uint64_t b, size_t o, bool by_word) const {
    const std::string& text = blocks.at(b).text;
    if (o == 0) {
        if (auto previous = previous_text_block(b)) return {*previous, blocks[*previous].text.size()};
        return {b, 0};
    }
    o = std::min(o, text.size());
    if (!by_word) return {b, unicode::previous_boundary(text, o)};
    size_t at = o;
    auto class_before = [&] { return char_class(unicode::decode_at(text, unicode::previous_boundary(text, at))); };
    while (at > 0 && class_before() == CharClass::Whitespace) at = unicode::previous_boundary(text, at);
    if (at == 0) return {b, 0};
    const CharClass run = class_before();
    while (at > 0 && class_before() == run) at = unicode::previous_boundary(text, at);
    return {b, at};
}

Selection RichDocument::word_at(uint64_t b, size_t o) const {
    const std::string& text = blocks.at(b).text;
    if (text.empty()) return Selection::caret({b, 0});
    o = std::min(o, text.size());
    // At the end of the text no character follows, so the last one sets the class. In "foo bar"
    // offset 7 reads r and gives 4 to 7, while offset 3 reads the space and gives 3 to 4.
    const size_t reference = o == text.size() ? unicode::previous_boundary(text, o) : o;
    const CharClass run = char_class(unicode::decode_at(text, reference));
    size_t start = o;
    while (start > 0) {
        const size_t previous = unicode::previous_boundary(text, start);
        if (char_class(unicode::decode_at(text, previous)) != run) break;
        start = previous;
    }
    size_t end = o;
    while (end < text.size() && char_class(unicode::decode_at(text, end)) == run)
        end += unicode::sequence_length(static_cast<unsigned char>(text[end]));
    return Selection{{b, start}, {b, end}};
}

// A list that is empty or ends in a block without text gains a paragraph, so first_text_block has
// one to find for the caret.
RichDocument RichDocument::ensure_trailing_paragraph(std::vector<Block> list) {
    if (list.empty() || !list.back().holds_text()) list.push_back(Block::make(BlockKind::Paragraph));
    RichDocument document;
    document.blocks = std::move(list);
    const uint64_t first = document.first_text_block().value_or(0);
    document.selection = Selection::caret({first, 0});
    return document;
}

namespace breaks {

// At offset 0 of a text, an empty paragraph takes the old list path and the block itself moves
// down with its kind. Further in, the tail becomes a paragraph whatever the kind: a heading Title
// split at 2 leaves tle as a paragraph.
SplitResult split_at(const Block& block, size_t o) {
    if (!block.text.empty() && o == 0) {
        Block above = Block::make(BlockKind::Paragraph, block.list);
        Block self = block;
        self.list = next_item_path(block.list);
        return SplitResult{{std::move(above), std::move(self)}, 1, 0};
    }
    // An empty list item yields one block, not two, so Enter there lifts it instead of adding
    // another. Callers must not count on a second block.
    if (block.text.empty() && !block.list.empty()) return SplitResult{{block.lift()}, 0, 0};
    Block head = block.replace_range(o, block.text.size(), "", CharInfo{});
    auto [tail_text, tail_chars] = block.slice(o, block.text.size());
    Block tail = Block::make(BlockKind::Paragraph, next_item_path(block.list));
    tail.text = std::move(tail_text);
    tail.chars = std::move(tail_chars);
    return SplitResult{{std::move(head), std::move(tail)}, 1, 0};
}

// The result keeps the kind, attributes and list path of `first`; those of `second` are lost. Into
// a code block, characters come unstyled while inline nodes keep their entries, so the count still
// matches the text.
Block join_blocks(const Block& first, const Block& second) {
    Block out = first;
    out.text += second.text;
    for (const CharInfo& info : second.chars) {
        if (first.kind == BlockKind::CodeBlock && !info.inline_node) {
            out.chars.emplace_back();
        } else {
            out.chars.push_back(info);
        }
    }
    return out;
}

// A rule after the block is deleted and the caret stays; an opaque block is not joined. Otherwise
// blocks b and b + 1 become one, with the caret at the seam.
std::optional<BlockReplacement> join_forward(const std::vector<Block>& blocks, size_t b) {
    if (b + 1 >= blocks.size()) return std::nullopt;
    const Block& next = blocks[b + 1];
    const uint64_t length = blocks[b].text.size();
    if (next.kind == BlockKind::HorizontalRule) return BlockReplacement{{}, b + 1, 1, {b, length}};
    if (next.kind == BlockKind::Opaque) return std::nullopt;
    return BlockReplacement{{join_blocks(blocks[b], next)}, b, 2, {b, length}};
}

// Structure goes before text: a list path is lifted first, then a heading or code block becomes a
// paragraph, and a further call joins. A rule before the block is removed on its own, which shifts
// block b to b - 1.
std::optional<BlockReplacement> join_backward(const std::vector<Block>& blocks, size_t b) {
    const Block& block = blocks.at(b);
    if (!block.list.empty()) return BlockReplacement{{block.lift()}, b, 1, {b, 0}};
    if (block.kind == BlockKind::Heading || block.kind == BlockKind::CodeBlock) {
        Block out = block;
        out.kind = BlockKind::Paragraph;
        out.attrs = Json::object();
        return BlockReplacement{{std::move(out)}, b, 1, {b, 0}};
    }
    if (b == 0) return std::nullopt;
    const Block& previous = blocks[b - 1];
    if (previous.kind == BlockKind::HorizontalRule) return BlockReplacement{{}, b - 1, 1, {b - 1, 0}};
    if (previous.kind == BlockKind::Opaque) return std::nullopt;
    return BlockReplacement{{join_blocks(previous, block)}, b - 1, 2, {b - 1, previous.text.size()}};
}

}  // namespace breaks

}  // namespace rich_text
