// Editing actions, mentions, clipboard and content replacement of EditorCore.

#include "rich_text/editor.h"

#include <QDesktopServices>
#include <QUrl>

#include "rich_text/markdown.h"
#include "rich_text/unicode.h"

namespace rich_text {

// Turns named actions, toolbar calls and content loads into changes of a single document. Changes
// to the text go through edit() in the header, which checks the flags, takes a snapshot, runs the
// command, records history if the blocks differ and ends in after_change(). Caret moves take the
// shorter path move_caret(), caret_moved(), after_change(). Undo and redo swap in recorded blocks,
// while content loads bypass edit(), clear the history and take a new baseline. Layouts from the
// last paint only help to place the caret and may be older than the text.
bool is_openable_link(const std::string& href) {
    const QUrl url(QString::fromStdString(href), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// document_end() subtracts one from the block count, so even an empty editor needs a block. The
// baseline is taken after that, so a new editor has no unsaved edits.
EditorCore::EditorCore() {
    document = RichDocument::ensure_trailing_paragraph({});
    baseline = RichDocument::to_json(document.blocks);
    on_open_url = [](const std::string& href) { QDesktopServices::openUrl(QUrl(QString::fromStdString(href))); };
}

// The time edit() hands to history.record; the clock hook, when set, replaces the real clock.
History::Instant EditorCore::now() const { return clock ? clock() : History::Clock::now(); }

void EditorCore::emit(RichEditorEvent event) {
    if (on_event) on_event(event);
}

void EditorCore::redraw() {
    if (on_redraw) on_redraw();
}

// Common tail of edits, caret moves and mode changes. It forgets the remembered column and puts
// the mention highlight back on the first entry, so a caller that wants to keep either must set it
// afterwards.
void EditorCore::after_change() {
    remembered_x.reset();
    mention_index = 0;
    if (on_caret_blink) on_caret_blink(editable && focused && editing);
    emit(RichEditorEvent::Updated);
    redraw();
}

// The JSON is used only if it is an object with a non-empty "content" array; {"content": []} falls
// back to the Markdown text. No event is emitted and no redraw requested.
void EditorCore::set_content(const std::optional<Json>& json, const std::string& markdown_text) {
    std::vector<Block> blocks;
    if (json && json->is_object() && json->contains("content") && (*json)["content"].is_array() &&
        !(*json)["content"].empty()) {
        blocks = RichDocument::from_json(*json);
    } else {
        blocks = markdown::parse_blocks(markdown_text);
    }
    document = RichDocument::ensure_trailing_paragraph(std::move(blocks));
    // Undo entries and the composition range belong to the old blocks and would not fit the new
    // ones.
    history.clear();
    marked_range.reset();
    // Taken after the trailing paragraph is ensured, so that paragraph does not count as an
    // unsaved edit.
    baseline = RichDocument::to_json(document.blocks);
}

// The history is kept, so undo can still go back past the commit; the content then differs from
// the baseline again.
Json EditorCore::commit_baseline() {
    baseline = RichDocument::to_json(document.blocks);
    return baseline;
}

namespace {
bool valid_position(const RichDocument& document, const TextPosition& position) {
    if (position.block >= document.blocks.size()) return false;
    const std::string& text = document.blocks[position.block].text;
    if (position.offset > text.size()) return false;
    // The end of the text is accepted before indexing. Elsewhere a UTF-8 continuation byte
    // (10xxxxxx) is refused: in "é", bytes C3 A9, offsets 0 and 2 pass and 1 does not.
    return position.offset == text.size() || (static_cast<unsigned char>(text[position.offset]) & 0xC0) != 0x80;
}
}  // namespace

// The new document is built aside so that the selection can be checked against it before it takes
// over. This path does not call after_change(), so no Updated event is sent either.
void EditorCore::replace_from_shared(const Json& json, const std::optional<Selection>& resolved) {
    RichDocument next = RichDocument::ensure_trailing_paragraph(RichDocument::from_json(json));
    // The resolved positions come from another participant's document: use them only when they
    // address this document.
    if (resolved && valid_position(next, resolved->anchor) && valid_position(next, resolved->head)) {
        next.selection = *resolved;
        next.pending.reset();
    }
    document = std::move(next);
    history.clear();
    marked_range.reset();
    baseline = RichDocument::to_json(document.blocks);
    redraw();
}

void EditorCore::replace_from_shared(const Json& json, const std::optional<RelativeSelection>& relative, crdt::Doc& ydoc,
                                     const SelectionResolver& resolve) {
    if (!relative || !resolve) {
        replace_from_shared(json, std::optional<Selection>());
        return;
    }
    // The resolver needs the new block list, not the current one, so the JSON is parsed here for
    // resolving and again by the overload that installs it.
    const RichDocument next = RichDocument::ensure_trailing_paragraph(RichDocument::from_json(json));
    replace_from_shared(json, resolve(ydoc, next, *relative));
}

// On a first load the relative selection is dropped, so the resolver is not called at all.
void EditorCore::load_from_shared(const Json& json, const std::optional<RelativeSelection>& relative, bool loaded_before,
                                  crdt::Doc& ydoc, const SelectionResolver& resolve) {
    replace_from_shared(json, loaded_before ? relative : std::nullopt, ydoc, resolve);
}

TextPosition EditorCore::document_start() const { return {document.first_text_block().value_or(0), 0}; }

// Needs at least one block, since the unsigned subtraction would wrap on an empty list. Offsets
// are bytes, so the text size is the position after the last character.
TextPosition EditorCore::document_end() const {
    const uint64_t last = document.blocks.size() - 1;
    return {last, document.blocks[last].text.size()};
}

void EditorCore::caret_moved(bool clear_marked) {
    document.pending.reset();
    if (clear_marked) marked_range.reset();
    after_change();
}

// The block is clamped first, because the offset is measured against that block's text. Then the
// offset steps back off continuation bytes: in "aé" (3 bytes) offset 2 becomes 1, and offset 9
// becomes 3.
TextPosition EditorCore::fit(TextPosition position) const {
    if (document.blocks.empty()) return {};
    position.block = std::min<uint64_t>(position.block, document.blocks.size() - 1);
    const std::string& text = document.blocks[position.block].text;
    position.offset = std::min<uint64_t>(position.offset, text.size());
    while (position.offset > 0 && position.offset < text.size() &&
           (static_cast<unsigned char>(text[position.offset]) & 0xC0) == 0x80)
        --position.offset;
    return position;
}

void EditorCore::move_caret(TextPosition to, bool extend) {
    // Positions hit-tested on the last frame's layouts may point past text edited since.
    to = fit(to);
    document.selection.head = to;
    if (!extend) document.selection.anchor = to;
    caret_moved();
}

// The flag is cleared first so that after_change() tells the blink hook to stop. Listeners get
// Updated before EditingChanged.
void EditorCore::leave_editing() {
    editing = false;
    after_change();
    emit(RichEditorEvent::EditingChanged);
}

// Returns false when editing is off or the history has nothing to restore; no event is sent then.
bool EditorCore::undo() {
    if (!editable || !editing) return false;
    if (!history.undo(document)) return false;
    // The restored blocks hold no composition: a range kept from before would name other text.
    marked_range.reset();
    emit(RichEditorEvent::Changed);
    after_change();
    return true;
}

bool EditorCore::redo() {
    if (!editable || !editing) return false;
    if (!history.redo(document)) return false;
    // The restored blocks hold no composition: a range kept from before would name other text.
    marked_range.reset();
    emit(RichEditorEvent::Changed);
    after_change();
    return true;
}

// For most names true means the action is known, not that it changed something: Backspace in a
// read-only editor returns true although edit() refuses it. Indent, Outdent and Escape can return
// false for a known name.
bool EditorCore::run_action(const std::string& full_name) {
    static const std::string prefix = "rich_text::";
    if (full_name.rfind(prefix, 0) != 0) return false;
    const std::string name = full_name.substr(prefix.size());
    Selection& selection = document.selection;
    const TextPosition head = selection.head;

    if (name == "MoveLeft") {
        // With a selection, the arrow only collapses it to the near edge: for bytes 2 to 5, left
        // goes to 2 and right to 5. The word moves below step from the head instead.
        move_caret(selection.collapsed() ? document.step_left(head.block, head.offset, false) : selection.start(), false);
    } else if (name == "MoveRight") {
        move_caret(selection.collapsed() ? document.step_right(head.block, head.offset, false) : selection.end(), false);
    } else if (name == "MoveWordLeft") {
        move_caret(document.step_left(head.block, head.offset, true), false);
    } else if (name == "MoveWordRight") {
        move_caret(document.step_right(head.block, head.offset, true), false);
    } else if (name == "SelectLeft") {
        move_caret(document.step_left(head.block, head.offset, false), true);
    } else if (name == "SelectRight") {
        move_caret(document.step_right(head.block, head.offset, false), true);
    } else if (name == "SelectWordLeft") {
        move_caret(document.step_left(head.block, head.offset, true), true);
    } else if (name == "SelectWordRight") {
        move_caret(document.step_right(head.block, head.offset, true), true);
    } else if (name == "MoveUp" || name == "MoveDown" || name == "SelectUp" || name == "SelectDown") {
        move_vertically(name.ends_with("Down"), name.starts_with("Select"));
    } else if (name == "MoveLineStart" || name == "SelectLineStart") {
        move_to_line_edge(LineEdge::Start, name.starts_with("Select"));
    } else if (name == "MoveLineEnd" || name == "SelectLineEnd") {
        move_to_line_edge(LineEdge::End, name.starts_with("Select"));
    } else if (name == "SelectAll") {
        selection = Selection{document_start(), document_end()};
        // Unlike move_caret(), this keeps marked_range, so selecting everything does not end a
        // composition.
        caret_moved(false);
    } else if (name == "MoveToStart") {
        move_caret(document_start(), false);
    } else if (name == "MoveToEnd") {
        move_caret(document_end(), false);
    } else if (name == "SelectToStart") {
        move_caret(document_start(), true);
    } else if (name == "SelectToEnd") {
        move_caret(document_end(), true);
    } else if (name == "Backspace") {
        // The first argument does not affect the guard; edit() just passes it on to
        // history.record.
        edit(false, [&] { document.backspace(); });
    } else if (name == "Delete") {
        edit(false, [&] { document.delete_forward(); });
    } else if (name == "DeleteWordBack") {
        edit(true, [&] {
            const Selection current = document.selection;
            // The selection is widened inside the command, after edit() took its snapshot, so the
            // snapshot still holds the original caret. At the start of a block, or with a
            // selection, backspace() does the work.
            if (current.collapsed() && current.head.offset != 0) {
                document.selection.anchor = document.step_left(current.head.block, current.head.offset, true);
                document.delete_selection();
            } else {
                document.backspace();
            }
        });
    } else if (name == "Enter") {
        // An open mention list takes Enter; the block is split only when there is no candidate to
        // insert.
        if (!pick_mention()) edit(true, [&] { document.split_block(); });
    } else if (name == "HardBreak") {
        edit(true, [&] { document.insert_styled("\n", {CharInfo{}}); });
    } else if (name == "Submit") {
        emit(RichEditorEvent::Submit);
    } else if (name == "Indent") {
        return change_indent(true);
    } else if (name == "Outdent") {
        return change_indent(false);
    } else if (name == "Escape") {
        // The mention list closes first, and only a further Escape leaves editing mode. When
        // neither applies, the key goes on to the enclosing elements.
        if (!mention_candidates().empty()) {
            if (const auto query = document.mention_query())
                mention_dismissed = std::pair{document.selection.head.block, query->at_offset};
            redraw();
        } else if (has_view_mode && editing && !editing_pinned) {
            leave_editing();
        } else {
            return false;
        }
    } else if (name == "Copy") {
        copy_selection();
    } else if (name == "Cut") {
        // Copying must come first, while the selected text still exists. copy_selection() does not
        // look at the editing flags, so Cut in a read-only editor still copies.
        copy_selection();
        edit(true, [&] { document.delete_selection(); });
    } else if (name == "Paste") {
        paste();
    } else if (name == "Undo") {
        undo();
    } else if (name == "Redo") {
        redo();
    } else if (name == "Bold") {
        toggle_mark("bold");
    } else if (name == "Italic") {
        toggle_mark("italic");
    } else if (name == "Underline") {
        toggle_mark("underline");
    } else if (name == "Strike") {
        toggle_mark("strike");
    } else if (name == "Code") {
        toggle_mark("code");
    } else if (name == "Link") {
        // This does not pass through edit(), so it checks the flags itself.
        if (editable && editing && on_open_link_dialog) on_open_link_dialog(document.link_at_caret());
    } else if (name == "Heading2") {
        set_block_type(BlockKind::Heading, 2);
    } else if (name == "Heading3") {
        set_block_type(BlockKind::Heading, 3);
    } else if (name == "CodeBlock") {
        set_block_type(BlockKind::CodeBlock, 0);
    } else if (name == "BulletList") {
        edit(true, [&] { document.toggle_list(ContainerKind::BulletList); });
    } else if (name == "OrderedList") {
        edit(true, [&] { document.toggle_list(ContainerKind::OrderedList); });
    } else if (name == "TaskList") {
        edit(true, [&] { document.toggle_list(ContainerKind::TaskList); });
    } else if (name == "Quote") {
        edit(true, [&] { document.toggle_quote(); });
    } else {
        return false;
    }
    return true;
}

void EditorCore::toggle_mark(const std::string& name) {
    edit(true, [&] { document.toggle_mark(name); });
    // Asks for a redraw even when edit() refused the command and returned early.
    redraw();
}

// Choosing the type the head block already has turns it back into a paragraph. Headings also
// compare levels: level 2 on a level 2 heading gives a paragraph, level 3 on it gives a level 3
// heading.
void EditorCore::set_block_type(BlockKind kind, int64_t level) {
    const Block& head = document.head_block();
    if (head.kind == kind && (kind != BlockKind::Heading || head.heading_level() == level)) {
        kind = BlockKind::Paragraph;
        level = 0;
    }
    edit(true, [&] { document.set_block_type(kind, level); });
}

// Indent first accepts an open mention; Outdent does not. False lets the key propagate when the
// block is in no list, or when the last entry of its path is a quote.
bool EditorCore::change_indent(bool indent) {
    if (indent && pick_mention()) return true;
    const Block& head = document.head_block();
    if (head.list.empty() || !editable || head.list.back().kind == ContainerKind::Blockquote || !editing) return false;
    edit(true, [&] {
        if (indent) {
            document.indent();
        } else {
            document.outdent();
        }
    });
    return true;
}

// Null for a block without a complete layout, such as one added since the last paint; callers must
// have a fallback. The pointer refers into block_layouts and must not be kept across a paint.
const BlockLayout* EditorCore::layout_of(uint64_t block) const {
    if (block >= block_layouts.size() || !block_layouts[block]) return nullptr;
    const BlockLayout& layout = *block_layouts[block];
    if (!layout.bounds || !layout.text) return nullptr;
    return &layout;
}

void EditorCore::move_to_line_edge(LineEdge edge, bool extend) {
    const uint64_t b = document.selection.head.block;
    // Without a usable layout or hit, the edge is that of the whole block, not of the visual line.
    size_t target = edge == LineEdge::Start ? 0 : document.blocks[b].text.size();
    if (const BlockLayout* layout = layout_of(b)) {
        const size_t d = display_offset(*layout, document.selection.head.offset);
        if (const auto position = layout->text->position_for(d)) {
            const Rect& bounds = *layout->bounds;
            // A point far outside the block at the height of the caret's line selects that wrapped
            // line's edge. With the line top at 40 and a line height of 20, the test is made at y
            // = 50.
            const float x = edge == LineEdge::Start ? bounds.x - 10000 : bounds.x + bounds.width + 10000;
            const float y = position->y + 0.5f * layout->text->line_height();
            if (const auto hit = hit_test_block(*layout, x, y)) target = *hit;
        }
    }
    move_caret({b, target}, extend);
}

void EditorCore::move_vertically(bool down, bool extend) {
    if (!extend) {
        const size_t n = mention_candidates().size();
        if (n > 0) {
            // Wraps both ways; adding n - 1 avoids going below zero in unsigned arithmetic. With 3
            // candidates, up from 0 gives 2 and down from 2 gives 0. after_change() is not called,
            // as it would reset the index.
            mention_index = down ? (mention_index + 1) % n : (mention_index + n - 1) % n;
            redraw();
            return;
        }
    }
    const uint64_t b = document.selection.head.block;
    const BlockLayout* layout = layout_of(b);
    std::optional<Point> caret;
    if (layout) caret = layout->text->position_for(display_offset(*layout, document.selection.head.offset));
    if (!layout || !caret) {
        move_caret(down ? document_end() : document_start(), extend);
        return;
    }
    const float line_height = layout->text->line_height();
    // The column of the first vertical move is reused, so passing through a short line does not
    // pull the caret to the left for good.
    const float x = remembered_x.value_or(caret->x);
    // Aims at the middle of the adjacent line. With the caret's line top at 100 and a height of
    // 20, down tests y = 130 and up tests y = 90.
    const float y = down ? caret->y + 1.5f * line_height : caret->y - 0.5f * line_height;
    const Rect& bounds = *layout->bounds;
    TextPosition target;
    if (bounds.y <= y && y < bounds.y + bounds.height) {
        const auto hit = hit_test_block(*layout, x, y);
        target = {b, hit.value_or(down ? document.blocks[b].text.size() : 0)};
    } else {
        const auto neighbour = down ? document.next_text_block(b) : document.previous_text_block(b);
        if (!neighbour) {
            target = {b, down ? document.blocks[b].text.size() : 0};
        } else {
            // Going down enters the next block at its start, going up enters the previous one at
            // its end, unless the hit test finds the column.
            const size_t fallback = down ? 0 : document.blocks[*neighbour].text.size();
            std::optional<size_t> hit;
            if (const BlockLayout* next = layout_of(*neighbour)) {
                const Rect& nb = *next->bounds;
                // One unit inside the near edge lands on the neighbour's first or last line: a
                // block at y = 200 with height 60 is tested at 201 or 259.
                hit = hit_test_block(*next, x, down ? nb.y + 1 : nb.y + nb.height - 1);
            }
            target = {*neighbour, hit.value_or(fallback)};
        }
    }
    move_caret(target, extend);
    // Must follow move_caret(), whose after_change() clears the remembered column.
    remembered_x = x;
}

void EditorCore::quote_from_toolbar(bool force) {
    edit(force, [&] { document.toggle_quote(); });
}

void EditorCore::bullet_list_from_toolbar(bool force) {
    edit(force, [&] { document.toggle_list(ContainerKind::BulletList); });
}

void EditorCore::ordered_list_from_toolbar(bool force) {
    edit(force, [&] { document.toggle_list(ContainerKind::OrderedList); });
}

void EditorCore::task_list_from_toolbar(bool force) {
    edit(force, [&] { document.toggle_list(ContainerKind::TaskList); });
}

void EditorCore::apply_link(bool force, const std::string& href) {
    edit(force, [&] { document.set_link(href); });
}

void EditorCore::toggle_task_check(uint64_t block_index) {
    // The view's checkbox may belong to a block that a replacement has taken away.
    if (block_index >= document.blocks.size()) return;
    // The final false drops the need for editing mode, so a box can be ticked in view mode, though
    // not when editable is false.
    edit(
        true,
        [&] {
            ListPath& path = document.blocks[block_index].list;
            // Searches from the end of the path and flips one level only. A block that does not
            // start a task item changes nothing, so no history is recorded.
            for (auto level = path.rbegin(); level != path.rend(); ++level) {
                if (level->kind == ContainerKind::TaskList && level->starts_item) {
                    level->checked = !level->checked;
                    return;
                }
            }
        },
        false);
}

// Can be called repeatedly: events are sent only on the switch into editing, while focus is
// requested whenever the editor is not known to have it.
void EditorCore::start_editing() {
    if (!editing) {
        editing = true;
        after_change();
        emit(RichEditorEvent::EditingChanged);
    }
    if (!has_focus || !has_focus())
        if (on_request_focus) on_request_focus();
}

void EditorCore::set_focused(bool value) {
    // Repeated reports of the same state must not send a second Focus or Blur.
    if (focused == value) return;
    focused = value;
    if (!value) mouse_selecting = false;
    after_change();
    if (value) {
        emit(RichEditorEvent::Focus);
        return;
    }
    emit(RichEditorEvent::Blur);
    const bool dialog = dialog_open && dialog_open();
    // Switching to another application keeps editing mode.
    const bool away = window_active && !window_active() && has_focus && has_focus();
    // Runs after Blur, so listeners of that event still see editing as true. An open dialog also
    // keeps the mode; unset hooks count as no dialog and not away.
    if (has_view_mode && !editing_pinned && !dialog && !away && editing) leave_editing();
}

void EditorCore::copy_selection() {
    // An empty selection leaves the clipboard's present content alone.
    if (document.selection.collapsed() || !clipboard) return;
    clipboard->write(clipboard::copy_item(document.selected_blocks(), document.selected_text()));
}

void EditorCore::paste() {
    // Pictures go to the owner only from an editor that takes edits.
    if (!clipboard || !editable || !editing) return;
    const auto item = clipboard->read();
    if (!item) return;
    // Pictures win over text in the same item; nothing is inserted here, the owner only gets the
    // event.
    if (item->has_picture()) {
        emit(RichEditorEvent::PasteImages);
        return;
    }
    const auto text = item->text();
    if (!text) return;
    auto rich = clipboard::rich_payload(*item);
    edit(true, [&] {
        // A code block takes the plain text as it is, with one default CharInfo per character, not
        // per byte: "é" needs one. Elsewhere the rich payload is preferred, and the text is parsed
        // as Markdown without it.
        if (document.head_block().kind == BlockKind::CodeBlock) {
            document.insert_styled(*text, std::vector<CharInfo>(unicode::char_count(*text), CharInfo{}));
        } else {
            document.paste_blocks(rich ? std::move(*rich) : markdown::parse_blocks(*text));
        }
    });
}

// Worked out afresh on each call; the key actions treat a non-empty result as an open list.
std::vector<MentionCandidate> EditorCore::mention_candidates() const {
    if (!editable || !editing || !focused) return {};
    const auto query = document.mention_query();
    if (!query) return {};
    if (mention_dismissed && *mention_dismissed == std::pair{document.selection.head.block, query->at_offset}) return {};
    return filter_mention_candidates(mention_people, query->text);
}

bool EditorCore::pick_mention() {
    const auto candidates = mention_candidates();
    if (candidates.empty()) return false;
    // The list may have shrunk since the index was set, so index 4 with 2 candidates picks entry
    // 1. The early return above keeps size() - 1 from wrapping.
    insert_mention(candidates[std::min(mention_index, candidates.size() - 1)]);
    return true;
}

void EditorCore::insert_mention(const MentionCandidate& person) {
    if (!editable || !editing) return;
    edit(true, [&] { document.insert_mention(person.id, person.label); });
}

void EditorCore::start_mention() {
    // Lets the list open again at a place where it was dismissed before.
    mention_dismissed.reset();
    const TextPosition head = document.selection.head;
    const std::string& text = document.head_block().text;
    bool after_word = false;
    if (head.offset > 0) {
        const char32_t before = unicode::decode_at(text, unicode::previous_boundary(text, head.offset));
        // A space is put in front when the caret follows a non-space character: after "Hi" the
        // insert is " @", after "Hi " or at the start of a block just "@".
        after_word = !unicode::is_white_space(before);
    }
    if (!editable || !editing) return;
    edit(true, [&] { document.insert_text(after_word ? " @" : "@"); });
}

}  // namespace rich_text
