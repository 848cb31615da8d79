/*
 * One table drives everything: the keymap bindings and the list of action names are both built
 * from it, and attach_actions registers a listener under each of those names. A keystroke bound in
 * the keymap leads to an action name, and the listener for that name passes it to the editor's
 * run_action. The names must match on both sides, so both lists put the same "rich_text::" prefix
 * before the table's action.
 */
#include "rich_text/keys.h"

#include "kit/keymap.h"
#include "rich_text/editor.h"

#include <algorithm>

namespace rich_text {

namespace {
struct Row {
    const char* keystroke;  // "{}" stands for the word modifier
    const char* action;
};
// Rows sharing an action, such as the two for Strike, give two bindings but one name: 51 rows less
// the second Backspace, Strike and Redo make 48 names. The row order sets the order of both lists.
constexpr Row table[] = {
    {"left", "MoveLeft"},
    {"right", "MoveRight"},
    {"up", "MoveUp"},
    {"down", "MoveDown"},
    {"{}-left", "MoveWordLeft"},
    {"{}-right", "MoveWordRight"},
    {"home", "MoveLineStart"},
    {"end", "MoveLineEnd"},
    {"shift-left", "SelectLeft"},
    {"shift-right", "SelectRight"},
    {"shift-up", "SelectUp"},
    {"shift-down", "SelectDown"},
    {"{}-shift-left", "SelectWordLeft"},
    {"{}-shift-right", "SelectWordRight"},
    {"shift-home", "SelectLineStart"},
    {"shift-end", "SelectLineEnd"},
    {"secondary-a", "SelectAll"},
    {"backspace", "Backspace"},
    {"shift-backspace", "Backspace"},
    {"delete", "Delete"},
    {"{}-backspace", "DeleteWordBack"},
    {"enter", "Enter"},
    {"shift-enter", "HardBreak"},
    {"secondary-enter", "Submit"},
    {"tab", "Indent"},
    {"shift-tab", "Outdent"},
    {"escape", "Escape"},
    {"secondary-c", "Copy"},
    {"secondary-x", "Cut"},
    {"secondary-v", "Paste"},
    {"secondary-z", "Undo"},
    {"secondary-shift-z", "Redo"},
    {"secondary-b", "Bold"},
    {"secondary-i", "Italic"},
    {"secondary-u", "Underline"},
    {"secondary-shift-s", "Strike"},
    {"secondary-shift-x", "Strike"},
    {"secondary-e", "Code"},
    {"secondary-k", "Link"},
    {"secondary-alt-2", "Heading2"},
    {"secondary-alt-3", "Heading3"},
    {"secondary-alt-c", "CodeBlock"},
    {"secondary-shift-8", "BulletList"},
    {"secondary-shift-7", "OrderedList"},
    {"secondary-shift-9", "TaskList"},
    {"secondary-shift-b", "Quote"},
    {"ctrl-home", "MoveToStart"},
    {"ctrl-end", "MoveToEnd"},
    {"ctrl-shift-home", "SelectToStart"},
    {"ctrl-shift-end", "SelectToEnd"},
    {"ctrl-y", "Redo"},
};

// Turns "{}-left" into "ctrl-left"; a pattern without "{}" passes through unchanged.
std::string keystroke_text(const char* pattern) {
    std::string text = pattern;
    if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, word_modifier);
    return text;
}
}  // namespace

const std::vector<std::string>& action_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Row& row : table) {
            std::string name = std::string("rich_text::") + row.action;
            // Without this check an action with two keys would get two listeners.
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
        }
        return out;
    }();
    return names;
}

std::vector<std::tuple<std::string, std::string, std::string>> bindings() {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    for (const Row& row : table)
        out.emplace_back(keystroke_text(row.keystroke), std::string("rich_text::") + row.action, key_context);
    return out;
}

// The listeners hold a reference, so the editor must outlive them. The action name is copied into
// each.
void attach_actions(kit::KeyContext& context, EditorCore& editor) {
    for (const std::string& action : action_names()) {
        context.on(action, [&editor, action] {
            // A false result lets the action propagate instead of ending it here.
            return editor.run_action(action) ? kit::Dispatch::Handled : kit::Dispatch::Propagate;
        });
    }
}

}  // namespace rich_text

namespace key_bindings {

void register_rich_text(kit::Keymap& keymap) {
    // The literals are fixed and always parse.
    if (!keymap.bind(rich_text::bindings())) rich_text::invariant_failed("the rich-text key bindings");
}

void register_rich_text() { register_rich_text(kit::Keymap::instance()); }

}  // namespace key_bindings
