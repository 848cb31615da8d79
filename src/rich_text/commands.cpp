// Formatting and block commands of RichDocument, the queries the toolbar reads, and the
// structural half of paste.

#include "rich_text/model.h"
#include "rich_text/unicode.h"

namespace rich_text {

// Gives one byte range per selected text block, skipping blocks without text. A selection from
// offset 5 of block 2 to offset 3 of block 4 gives 5 to the end, the whole of block 3, and 0 to 3.
// A bare caret gives an empty range, which lets the block commands reach its block.
std::vector<SelectedRange> RichDocument::selected_ranges() const {
    std::vector<SelectedRange> ranges;
    const TextPosition start = selection.start();
    const TextPosition end = selection.end();
    for (uint64_t i = start.block; i <= end.block && i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        if (!block.holds_text()) continue;
        const uint64_t s = i == start.block ? start.offset : 0;
        const uint64_t e = i == end.block ? end.offset : block.text.size();
        ranges.push_back({i, s, e});
    }
    return ranges;
}

std::vector<CharInfo> RichDocument::selected_chars() const {
    std::vector<CharInfo> out;
    for (const SelectedRange& range : selected_ranges()) {
        const Block& block = blocks[range.block];
        const size_t s = block.char_index(range.start);
        const size_t e = std::min(block.char_index(range.end), block.chars.size());
        for (size_t i = s; i < e; ++i)
            if (!block.chars[i].inline_node) out.push_back(block.chars[i]);
    }
    return out;
}

// Intersects the marks of the selected plain characters: bold italic followed by bold leaves bold.
// A caret instead reports the style its next typed text would get.
CharInfo RichDocument::active_marks() const {
    if (selection.collapsed()) return caret_style();
    const std::vector<CharInfo> chars = selected_chars();
    if (chars.empty()) return CharInfo{};
    CharInfo result{chars.front().marks, std::nullopt};
    for (size_t i = 1; i < chars.size(); ++i) {
        std::vector<Mark> kept;
        for (const Mark& mark : result.marks)
            for (const Mark& other : chars[i].marks)
                if (mark == other) {
                    kept.push_back(mark);
                    break;
                }
        result.marks = std::move(kept);
    }
    return result;
}

namespace {
// Applies `change` to every plain character of the selected ranges outside code blocks.
template <class Change>
void change_selected_chars(RichDocument& document, Change change) {
    for (const SelectedRange& range : document.selected_ranges()) {
        Block& block = document.blocks[range.block];
        if (block.kind == BlockKind::CodeBlock) continue;
        const size_t s = block.char_index(range.start);
        const size_t e = std::min(block.char_index(range.end), block.chars.size());
        for (size_t i = s; i < e; ++i)
            if (!block.chars[i].inline_node) block.chars[i] = change(block.chars[i]);
    }
}
}  // namespace

void RichDocument::toggle_mark(const std::string& name) {
    // Read once, before any character changes, so the whole selection goes one way. With one bold
    // and one plain character selected, bold is not common to both and is added.
    const bool active = active_marks().has_mark(name);
    if (selection.collapsed()) {
        const CharInfo style = caret_style();
        pending = active ? style.without_mark(name) : style.with_mark(Mark{name});
        return;
    }
    change_selected_chars(*this, [&](const CharInfo& info) {
        return active ? info.without_mark(name) : info.with_mark(Mark{name});
    });
}

// Checks the character after the selection's start, then the one before it, so either edge of a
// link counts. With characters 1 and 2 linked, carets at 1, 2 and 3 find it.
std::optional<std::string> RichDocument::link_at_caret() const {
    const TextPosition start = selection.start();
    const Block& block = blocks.at(start.block);
    const size_t c = block.char_index(start.offset);
    const Mark* link = nullptr;
    if (c < block.chars.size()) link = block.chars[c].first_mark("link");
    if (!link && c > 0 && c - 1 < block.chars.size()) link = block.chars[c - 1].first_mark("link");
    if (!link || !link->attrs.is_object()) return std::nullopt;
    const auto href = link->attrs.find("href");
    if (href == link->attrs.end() || !href->is_string()) return std::nullopt;
    return href->get<std::string>();
}

void RichDocument::set_link(const std::string& href) {
    // A caret in a link first selects that link's range, so a new address, or removal by an empty
    // one, covers it as a whole.
    if (selection.collapsed() && link_at_caret()) {
        const auto [start, end] = link_range(head_block(), selection.head.block, selection.head.offset);
        selection = Selection{start, end};
    }
    if (!selection.collapsed()) {
        change_selected_chars(*this, [&](const CharInfo& info) {
            return href.empty() ? info.without_mark("link") : info.with_mark(Mark::link(href));
        });
        return;
    }
    // What is left is a bare caret: the address itself becomes the linked text, so an empty one
    // has nothing to insert.
    if (href.empty() || head_block().kind == BlockKind::CodeBlock) return;
    const CharInfo style = caret_style().with_mark(Mark::link(href));
    insert_styled(href, std::vector<CharInfo>(unicode::char_count(href), style));
}

// The head block's innermost level picks the action: no list or a quote gains a level, the same
// kind is lifted, another kind is converted.
void RichDocument::toggle_list(ContainerKind kind) {
    const uint64_t head_index = selection.head.block;
    const Block& head = blocks.at(head_index);
    if (head.list.empty() || head.list.back().kind == ContainerKind::Blockquote) {
        for (const SelectedRange& range : selected_ranges()) blocks[range.block].list.push_back(ListLevel::new_item(kind));
        blocks = normalize_list_paths(std::move(blocks));
        return;
    }
    if (head.list.back().kind == kind) {
        for (const SelectedRange& range : selected_ranges()) {
            Block& block = blocks[range.block];
            if (!block.list.empty() && block.list.back().kind == kind) block = block.lift();
        }
        blocks = normalize_list_paths(std::move(blocks));
        return;
    }
    // Converts the list around the head block rather than the selection: from the head it grows
    // both ways while same_list_path accepts the neighbour at the innermost depth d, which is 1
    // for a path of two levels.
    const size_t d = head.list.size() - 1;
    size_t first = head_index;
    while (first > 0 && Block::same_list_path(&blocks[first - 1], blocks[first], d, false)) --first;
    size_t last = head_index;
    while (last + 1 < blocks.size() && Block::same_list_path(&blocks[last], blocks[last + 1], d, false)) ++last;
    for (size_t i = first; i <= last; ++i) {
        blocks[i].list[d].kind = kind;
        blocks[i].list[d].container_attrs = Json::object();
    }
}

void RichDocument::toggle_quote() {
    const Block& head = blocks.at(selection.head.block);
    // Kept as a value because `head` refers into `blocks`: testing it inside the loop would see
    // the head's own change and could switch direction halfway.
    const bool remove = !head.list.empty() && head.list.back().kind == ContainerKind::Blockquote;
    for (const SelectedRange& range : selected_ranges()) {
        Block& block = blocks[range.block];
        if (remove) {
            if (!block.list.empty() && block.list.back().kind == ContainerKind::Blockquote) block = block.lift();
        } else {
            block.list.push_back(ListLevel::make(ContainerKind::Blockquote));
        }
    }
    blocks = normalize_list_paths(std::move(blocks));
}

void RichDocument::set_block_type(BlockKind kind, int64_t level) {
    for (const SelectedRange& range : selected_ranges()) {
        Block& block = blocks[range.block];
        block.kind = kind;
        block.attrs = Json::object();
        if (kind == BlockKind::CodeBlock) block = block.to_code_text();
        if (kind == BlockKind::Heading) block.attrs = Json{{"level", level}};
    }
    // to_code_text may hand back different text, so both ends are pulled inside it and off the
    // middle of a character. With the bytes C3 A9, offset 1 lands on A9, a continuation byte, and
    // moves to 0.
    auto limit = [&](TextPosition& position) {
        const std::string& text = blocks.at(position.block).text;
        if (position.offset > text.size()) position.offset = text.size();
        while (position.offset > 0 && position.offset < text.size() &&
               (static_cast<unsigned char>(text[position.offset]) & 0xC0) == 0x80)
            --position.offset;
    };
    limit(selection.anchor);
    limit(selection.head);
}

// Moves the head block alone, whatever is selected. It does nothing unless the block before shares
// the list path through the innermost level.
void RichDocument::indent() {
    const uint64_t index = selection.head.block;
    const Block& head = blocks.at(index);
    const size_t n = head.list.size();
    if (n == 0 || index == 0 || head.list.back().kind == ContainerKind::Blockquote) return;
    if (!Block::same_list_path(&blocks[index - 1], head, n - 1, false)) return;
    Block& block = blocks[index];
    if (block.list.empty()) invariant_failed("a list item");
    // Copied because pop_back would leave a reference dangling. A one-level path becomes two: a
    // continuation of that level, then a new item of the same kind, which takes over the check
    // state.
    const ListLevel innermost = block.list.back();
    block.list.pop_back();
    block.list.push_back(ListLevel::continuation(innermost));
    ListLevel nested = ListLevel::new_item(innermost.kind);
    nested.checked = innermost.checked;
    block.list.push_back(nested);
    blocks = normalize_list_paths(std::move(blocks));
}

void RichDocument::outdent() {
    Block& head = blocks.at(selection.head.block);
    if (head.list.empty() || head.list.back().kind == ContainerKind::Blockquote) return;
    head = head.lift();
    blocks = normalize_list_paths(std::move(blocks));
}

std::vector<std::string> RichDocument::plain_lines(const std::vector<Block>& list) {
    std::vector<std::string> lines;
    for (const Block& block : list)
        if (block.holds_text()) lines.push_back(block.plain_text());
    return lines;
}

// End blocks are cut to the selected part but keep their kind, attributes and list path; blocks
// without text are taken whole.
std::vector<Block> RichDocument::selected_blocks() const {
    std::vector<Block> fragment;
    const TextPosition start = selection.start();
    const TextPosition end = selection.end();
    for (uint64_t i = start.block; i <= end.block && i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        if (!block.holds_text()) {
            fragment.push_back(block);
            continue;
        }
        const size_t from = i == start.block ? std::min<size_t>(start.offset, block.text.size()) : 0;
        const size_t to = i == end.block ? std::min<size_t>(end.offset, block.text.size()) : block.text.size();
        Block copy = block;
        auto [text, chars] = block.slice(from, std::max(from, to));
        copy.text = std::move(text);
        copy.chars = std::move(chars);
        fragment.push_back(std::move(copy));
    }
    return fragment;
}

std::string RichDocument::selected_text() const {
    if (selection.collapsed()) return {};
    std::string out;
    // Testing `out` for emptiness would not do: after an empty first line the second still needs
    // its newline.
    bool first = true;
    for (const std::string& line : plain_lines(selected_blocks())) {
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

void RichDocument::paste_blocks(std::vector<Block> pasted) {
    delete_selection();
    if (pasted.empty()) return;
    const uint64_t c = selection.head.block;
    const size_t o = selection.head.offset;
    // A single text block outside a list flows into the caret's line. The target takes over its
    // kind only when it is an empty paragraph and a heading or code block arrives.
    if (pasted.size() == 1 && pasted.front().holds_text() && pasted.front().list.empty()) {
        const Block& one = pasted.front();
        Block& target = blocks.at(c);
        if (target.text.empty() && target.kind == BlockKind::Paragraph &&
            (one.kind == BlockKind::Heading || one.kind == BlockKind::CodeBlock)) {
            target.kind = one.kind;
            target.attrs = one.attrs;
        }
        std::vector<CharInfo> styles = one.chars;
        styles.resize(unicode::char_count(one.text));
        insert_styled(one.text, styles);
        return;
    }
    const Block original = blocks.at(c);
    ListPath continuation_path;
    for (const ListLevel& level : original.list) continuation_path.push_back(ListLevel::continuation(level));
    SplitResult split = breaks::split_at(original, o);
    std::optional<Block> head_part;
    std::optional<Block> tail_part;
    // An empty list item splits into one lifted block, so neither part is set and the pasted
    // blocks replace it. An empty paragraph gives two empty halves, with the same outcome.
    if (split.blocks.size() == 2) {
        if (o > 0) head_part = split.blocks[0];
        if (!split.blocks[1].text.empty()) tail_part = split.blocks[1];
    }
    for (Block& block : pasted) {
        ListPath path = continuation_path;
        path.insert(path.end(), block.list.begin(), block.list.end());
        block.list = std::move(path);
    }
    // With no text kept before the caret, the first pasted block stands in for the original item
    // and takes its levels. The indices exist because its path begins with one continuation per
    // original level.
    if (!head_part)
        for (size_t i = 0; i < original.list.size(); ++i) pasted.front().list[i] = original.list[i];
    const uint64_t n = pasted.size();
    const uint64_t h = head_part ? 1 : 0;
    TextPosition caret;
    // Three blocks pasted inside block 4 leave the head at 4, the pasted ones at 5 to 7 and the
    // tail at 8, so the caret goes to 4 + 1 + 3. Without a tail it goes to the end of block 7, or
    // to the slot after it when block 7 holds no text.
    if (tail_part || !pasted.back().holds_text()) {
        caret = {c + h + n, 0};
    } else {
        caret = {c + h + n - 1, pasted.back().text.size()};
    }
    std::vector<Block> replacement;
    if (head_part) replacement.push_back(std::move(*head_part));
    for (Block& block : pasted) replacement.push_back(std::move(block));
    if (tail_part) replacement.push_back(std::move(*tail_part));
    blocks.erase(blocks.begin() + c);
    blocks.insert(blocks.begin() + c, replacement.begin(), replacement.end());
    blocks = normalize_list_paths(std::move(blocks));
    // That slot may lie past the end or hold another block without text; an empty paragraph there
    // gives the caret a place to stand.
    if (caret.block == blocks.size() || !blocks[caret.block].holds_text())
        blocks.insert(blocks.begin() + caret.block, Block::make(BlockKind::Paragraph));
    selection = Selection::caret(caret);
    pending.reset();
}

}  // namespace rich_text
