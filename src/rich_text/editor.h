#pragma once

// The document side of a rich-text editor: the document, its history, the editing flags, and
// every editing action, mention, clipboard, text-input and pointer handler as a function on
// them. The editor view wraps one EditorCore, fills in the hooks (events, redraw, focus, link
// dialog, clipboard) and writes `block_layouts` on every paint.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crdt/relative_position.h"
#include "rich_text/clipboard.h"
#include "rich_text/history.h"
#include "rich_text/layout.h"
#include "rich_text/mentions.h"
#include "rich_text/model.h"

namespace rich_text {

enum class RichEditorEvent { Changed = 0, Focus = 1, Blur = 2, Updated = 3, EditingChanged = 4, Submit = 5, PasteImages = 6 };

enum class LineEdge { Start, End };

struct ByteRange {
    size_t start = 0;
    size_t end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct Utf16Range {
    size_t start = 0;
    size_t end = 0;
    friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

struct Utf16Selection {
    Utf16Range range;
    bool reversed = false;
    friend bool operator==(const Utf16Selection&, const Utf16Selection&) = default;
};

// UTF-16 <-> UTF-8 offsets within one text (see input.cpp for the rules at odd offsets).
size_t utf16_from_byte(std::string_view text, size_t byte_offset);
size_t byte_from_utf16(std::string_view text, size_t utf16_offset);

// The user's selection in the shared description as Yjs relative positions (anchor, head).
using RelativeSelection = std::pair<crdt::RelativePosition, crdt::RelativePosition>;
// Resolves a relative selection in the Yjs document against a block list
// (`cursors::relative_to_selection` of the collaborative binding); none when either end fails.
using SelectionResolver =
    std::function<std::optional<Selection>(crdt::Doc& ydoc, const RichDocument& document, const RelativeSelection& relative)>;

// Only these schemes are opened from a document: links come from other people's texts.
bool is_openable_link(const std::string& href);

class EditorCore {
public:
    EditorCore();

    // State (the fields the view reads and writes).
    RichDocument document;
    History history;
    bool editable = true;
    bool editing = true;
    bool focused = false;
    bool has_view_mode = false;
    bool editing_pinned = false;
    bool mouse_selecting = false;
    std::optional<ByteRange> marked_range;
    std::optional<float> remembered_x;
    size_t mention_index = 0;
    std::vector<MentionCandidate> mention_people;
    std::optional<std::pair<uint64_t, size_t>> mention_dismissed;
    std::optional<std::string> pressed_link;
    bool link_hovered = false;
    std::vector<std::optional<BlockLayout>> block_layouts;
    // The content as last set, replaced from the shared description or committed (ProseMirror
    // JSON); owners compare the current content with it to find unsaved edits.
    Json baseline;

    // Hooks filled in by the view; every one may stay empty.
    std::function<void(RichEditorEvent)> on_event;
    std::function<void()> on_redraw;
    std::function<void(bool run)> on_caret_blink;          // restart (true) or stop (false) the blink
    std::function<void(std::optional<std::string>)> on_open_link_dialog;
    std::function<void(const std::string&)> on_open_url;   // called only for http, https, mailto
    std::function<void()> on_request_focus;                // take the window's keyboard focus
    std::function<bool()> has_focus;                       // the window's focus is on the editor
    std::function<bool()> dialog_open;                     // a kit dialog is open in the window
    std::function<bool()> window_active;
    std::function<History::Instant()> clock;
    Clipboard* clipboard = nullptr;

    // Content.
    void set_content(const std::optional<Json>& json, const std::string& markdown);
    // Sets `baseline` to the current content and returns it.
    Json commit_baseline();
    // Replaces the whole document from the shared description: no Changed event, history
    // cleared, the selection carried over when the relative positions resolve.
    void replace_from_shared(const Json& json, const std::optional<RelativeSelection>& relative, crdt::Doc& ydoc,
                             const SelectionResolver& resolve);
    // As replace_from_shared; the selection is carried over only on a reload (loaded_before).
    void load_from_shared(const Json& json, const std::optional<RelativeSelection>& relative, bool loaded_before,
                          crdt::Doc& ydoc, const SelectionResolver& resolve);
    // The replacement itself, with the selection already resolved (or none).
    void replace_from_shared(const Json& json, const std::optional<Selection>& resolved_selection);
    void after_change();

    // Editing actions: the names are "rich_text::<Action>". Returns false when the action was
    // not handled and should propagate to the enclosing elements.
    bool run_action(const std::string& action);

    // Entries of the toolbar, dialogs and block views.
    void toggle_mark(const std::string& name);
    void set_block_type(BlockKind kind, int64_t level);
    bool change_indent(bool indent);
    void move_to_line_edge(LineEdge edge, bool extend);
    void move_vertically(bool down, bool extend);
    void quote_from_toolbar(bool force);
    void bullet_list_from_toolbar(bool force);
    void ordered_list_from_toolbar(bool force);
    void task_list_from_toolbar(bool force);
    void apply_link(bool force, const std::string& href);
    void toggle_task_check(uint64_t block_index);
    void start_editing();
    void set_focused(bool focused);
    bool undo();
    bool redo();

    // Clipboard.
    void copy_selection();
    void paste();

    // Mentions.
    std::vector<MentionCandidate> mention_candidates() const;
    bool pick_mention();
    void insert_mention(const MentionCandidate& person);
    void start_mention();

    // Platform text input (UTF-16 offsets within the caret block).
    std::string input_text_in_range(Utf16Range range, Utf16Range* used) const;
    Utf16Selection input_selected_range() const;
    std::optional<Utf16Range> input_marked_range() const;
    void input_unmark();
    void input_replace(std::optional<Utf16Range> range, const std::string& text);
    void input_replace_and_mark(std::optional<Utf16Range> range, const std::string& text,
                                std::optional<Utf16Range> selected);
    std::optional<Rect> input_bounds_for_range(Utf16Range range) const;
    std::optional<size_t> input_index_for_point(Point point) const;
    void input_insert_item(const ClipboardItem& item);

    // Pointer.
    std::optional<TextPosition> hit_test(Point point) const;
    std::optional<std::string> link_at_point(Point point) const;
    void mouse_down(Point point, int click_count, bool shift);
    void mouse_drag(Point point);
    void mouse_up(Point point);
    void hover(Point point);

    // The edit-action sequence: guard, snapshot, command, compare, record, after-change.
    template <class Command>
    void edit(bool force, Command command, bool require_editing = true) {
        if (!editable || (require_editing && !editing)) return;
        RichDocument snapshot = document;
        command();
        marked_range.reset();
        if (snapshot.blocks != document.blocks) {
            history.record(snapshot, force, now());
            emit(RichEditorEvent::Changed);
        }
        after_change();
    }

private:
    History::Instant now() const;
    void emit(RichEditorEvent event);
    void redraw();
    void caret_moved(bool clear_marked = true);
    void move_caret(TextPosition to, bool extend);
    // The nearest position that lies in the document as it is now, on a character boundary.
    TextPosition fit(TextPosition position) const;
    void leave_editing();
    const BlockLayout* layout_of(uint64_t block) const;
    TextPosition document_start() const;
    TextPosition document_end() const;
};

}  // namespace rich_text
