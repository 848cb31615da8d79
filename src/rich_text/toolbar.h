#pragma once

// The formatting toolbar of one editor: which buttons look pressed at the caret, whether the
// history buttons can do anything, and what each button does. It reads the editor anew on every
// refresh and keeps nothing else; the view calls refresh() whenever the editor's selection or
// content changed, and after every button it runs itself.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "kit/record_list_model.h"

namespace rich_text {
class EditorCore;

// What the buttons show for the editor's head block, marks and history.
struct ToolbarLooks {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    bool link = false;
    bool heading = false;     // a heading of level 1 or 2
    bool subheading = false;  // a heading of level 3 or more
    bool quote = false;       // any level of the head block's path is a quote
    bool code_block = false;
    bool bullets = false;     // the innermost list level (quotes aside) is of that kind
    bool numbers = false;
    bool tasks = false;
    bool undo_available = false;  // editable, editing, and a step to restore
    bool redo_available = false;
    friend bool operator==(const ToolbarLooks&, const ToolbarLooks&) = default;
};

ToolbarLooks toolbar_looks(const EditorCore& editor);

// One button of the toolbar as the view shows it.
struct ToolButton {
    std::string id;           // "tool-bold"
    std::string icon;         // the icon's name in the set ("bold")
    std::string tooltip_key;  // "rich_text.bold"
    std::string hint;         // the shortcut shown after the name, or empty
    bool pressed = false;
    bool available = true;    // false: drawn dimmed, a click does nothing
    bool divider_before = false;
};

// The buttons in order; the undo and redo buttons only with `history_buttons`.
std::vector<ToolButton> toolbar_buttons(const ToolbarLooks& looks, bool history_buttons);

// Runs the operation of the button `id` on the editor; false for an unknown id.
bool run_tool(EditorCore& editor, std::string_view id);

class ToolbarState final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor's owner")
    Q_PROPERTY(bool history_buttons READ history_buttons CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* buttons READ buttons CONSTANT)

public:
    // The editor must outlive this object (its owner is this object's parent).
    ToolbarState(EditorCore& editor, bool history_buttons, QObject* parent = nullptr);

    bool history_buttons() const { return history_buttons_; }
    kit::RecordListModelBase* buttons() { return &buttons_; }
    const std::vector<ToolButton>& button_records() const { return buttons_.records(); }

    // A click on a button: runs its operation and shows the new state.
    Q_INVOKABLE void press(const QString& id);
    // Reads the editor again; rows whose looks changed are updated in place.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    EditorCore& editor_;
    bool history_buttons_;
    kit::RecordListModel<ToolButton> buttons_;
};

}  // namespace rich_text
