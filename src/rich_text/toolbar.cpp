/*
 * Derives the toolbar from the editor and sends button presses back to it. A refresh runs one way:
 * toolbar_looks reads the document and history into flags, toolbar_buttons turns the flags into an
 * ordered list of records, and ToolbarState puts these into the list model the view reads. A press
 * goes the other way through run_tool, which picks the editor operation by button id, and then
 * refreshes. The ids are the link between the two directions, so an id in the button list needs
 * its branch in run_tool.
 */
#include "rich_text/toolbar.h"

#include "rich_text/composition.h"
#include "rich_text/editor.h"

namespace rich_text {

namespace {
// Ties each role name to the ToolButton field it reads. A new field needs an entry here to get a
// role, and renaming a role also affects whatever looks it up by name.
const kit::RecordRoles<ToolButton> button_roles = {
    kit::role("button_id", &ToolButton::id),
    kit::role("icon", &ToolButton::icon),
    kit::role("tooltip_key", &ToolButton::tooltip_key),
    kit::role("hint", &ToolButton::hint),
    kit::role("pressed", &ToolButton::pressed),
    kit::role("available", &ToolButton::available),
    kit::role("divider_before", &ToolButton::divider_before),
};
}  // namespace

ToolbarLooks toolbar_looks(const EditorCore& editor) {
    const RichDocument& document = editor.document;
    ToolbarLooks looks;
    // head_block() throws for an index past the end. With no such block the formatting flags keep
    // their false defaults, while the history flags below are still worked out.
    if (document.selection.head.block < document.blocks.size()) {
        const Block& head = document.head_block();
        const CharInfo marks = document.active_marks();
        looks.bold = marks.has_mark("bold");
        looks.italic = marks.has_mark("italic");
        looks.strike = marks.has_mark("strike");
        looks.code = marks.has_mark("code");
        looks.link = document.link_at_caret().has_value();
        // The buttons set levels 2 and 3, but these two tests split all levels between them, so a
        // heading of any level lights exactly one button.
        looks.heading = head.kind == BlockKind::Heading && head.heading_level() <= 2;
        looks.subheading = head.kind == BlockKind::Heading && head.heading_level() >= 3;
        looks.code_block = head.kind == BlockKind::CodeBlock;
        // The path runs from the outermost container inwards, so the walk starts at its end and
        // stops at the first level that is not a quote. For a bullet list holding an ordered list
        // holding a quote, only the numbers button lights.
        for (auto level = head.list.rbegin(); level != head.list.rend(); ++level) {
            if (level->kind == ContainerKind::Blockquote) continue;
            looks.bullets = level->kind == ContainerKind::BulletList;
            looks.numbers = level->kind == ContainerKind::OrderedList;
            looks.tasks = level->kind == ContainerKind::TaskList;
            break;
        }
        for (const ListLevel& level : head.list) looks.quote = looks.quote || level.kind == ContainerKind::Blockquote;
    }
    // Both flags are required, so the history buttons are unavailable outside editing even when
    // there are steps on the stacks.
    const bool editable = editor.editable && editor.editing;
    looks.undo_available = editable && !editor.history.undo_stack().empty();
    looks.redo_available = editable && !editor.history.redo_stack().empty();
    return looks;
}

std::vector<ToolButton> toolbar_buttons(const ToolbarLooks& looks, bool history_buttons) {
    // The values follow the field order of ToolButton. Entries that stop after the pressed flag
    // keep the defaults, available and without a divider; the heading and bullets entries spell
    // out the first "true" only to reach the divider flag after it.
    std::vector<ToolButton> buttons = {
        {"tool-bold", "bold", "rich_text.bold", "Ctrl B", looks.bold},
        {"tool-italic", "italic", "rich_text.italic", "Ctrl I", looks.italic},
        {"tool-strike", "strikethrough", "rich_text.strike", "Ctrl Shift S", looks.strike},
        {"tool-code", "code", "rich_text.code", "Ctrl E", looks.code},
        {"tool-link", "link-2", "rich_text.link", "Ctrl K", looks.link},
        {"tool-heading", "heading-2", "rich_text.heading", "Ctrl Alt 2", looks.heading, true, true},
        {"tool-subheading", "heading-3", "rich_text.subheading", "Ctrl Alt 3", looks.subheading},
        {"tool-quote", "quote", "rich_text.quote", "Ctrl Shift B", looks.quote},
        {"tool-code-block", "square-code", "rich_text.code_block", "Ctrl Alt C", looks.code_block},
        {"tool-bullets", "list", "rich_text.bullet_list", "Ctrl Shift 8", looks.bullets, true, true},
        {"tool-numbers", "list-ordered", "rich_text.ordered_list", "Ctrl Shift 7", looks.numbers},
        {"tool-tasks", "list-checks", "rich_text.task_list", "Ctrl Shift 9", looks.tasks},
        {"tool-mention", "at-sign", "rich_text.mention", "", false},
    };
    if (history_buttons) {
        // Undo and redo never look pressed; their state goes into the available flag instead, and
        // the divider sets the pair apart from the formatting buttons.
        buttons.push_back({"tool-undo", "undo-2", "task.undo", "Ctrl Z", false, looks.undo_available, true});
        buttons.push_back({"tool-redo", "redo-2", "task.redo", "Ctrl Shift Z", false, looks.redo_available});
    }
    return buttons;
}

// True means that the id was known, not that the operation changed anything.
bool run_tool(EditorCore& editor, std::string_view id) {
    if (id == "tool-bold") editor.toggle_mark("bold");
    else if (id == "tool-italic") editor.toggle_mark("italic");
    else if (id == "tool-strike") editor.toggle_mark("strike");
    else if (id == "tool-code") editor.toggle_mark("code");
    else if (id == "tool-link") editor.run_action("rich_text::Link");
    else if (id == "tool-heading") editor.set_block_type(BlockKind::Heading, 2);
    else if (id == "tool-subheading") editor.set_block_type(BlockKind::Heading, 3);
    else if (id == "tool-quote") editor.quote_from_toolbar(true);
    else if (id == "tool-code-block") editor.set_block_type(BlockKind::CodeBlock, 0);
    else if (id == "tool-bullets") editor.bullet_list_from_toolbar(true);
    else if (id == "tool-numbers") editor.ordered_list_from_toolbar(true);
    else if (id == "tool-tasks") editor.task_list_from_toolbar(true);
    else if (id == "tool-mention") editor.start_mention();
    else if (id == "tool-undo") editor.undo();
    else if (id == "tool-redo") editor.redo();
    else return false;
    return true;
}

ToolbarState::ToolbarState(EditorCore& editor, bool history_buttons, QObject* parent)
    : QObject(parent), editor_(editor), history_buttons_(history_buttons), buttons_(button_roles, this) {
    // Fills the model at once, so the rows are there before the first refresh; changed() is not
    // emitted here.
    buttons_.reset(toolbar_buttons(toolbar_looks(editor_), history_buttons_));
}

void ToolbarState::press(const QString& id) {
    // A button press takes no focus, so nothing has ended a composition under way yet.
    end_composition(editor_);
    // An unknown id leaves the rows as they are and emits nothing, though the composition has
    // already been ended by then.
    if (!run_tool(editor_, id.toStdString())) return;
    refresh();
}

void ToolbarState::refresh() {
    // The rows are replaced before the signal goes out, so a handler of changed() reads the new
    // state. The signal is emitted on every refresh, even when no button looks different.
    buttons_.replace(toolbar_buttons(toolbar_looks(editor_), history_buttons_));
    Q_EMIT changed();
}

}  // namespace rich_text
