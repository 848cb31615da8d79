import QtQuick
import Vuro.Kit as Kit
import Vuro.RichText
import Vuro.Task

// One of the task panel's rich-text fields: the description (with the history buttons, in a box
// whose border shows the editing mode) or the comment composer. The panel body makes it in the
// field's slot; zen moves this item into its own view and back, so the editor keeps its text,
// history and caret, and only its scroll handle changes.
Column {
    id: field
    property TaskPanel panel: null
    property bool is_comment: false
    // The Flickable that keeps the caret in view while the field is in the panel.
    property Item home_scroll: null
    // While zen shows the field, its footer carries the toolbar.
    property bool in_zen: false
    readonly property RichEditor editor: panel === null ? null : is_comment ? panel.comment_editor : panel.description_editor
    readonly property ToolbarState tools: panel === null ? null : is_comment ? panel.comment_tools : panel.description_tools
    readonly property real s: Kit.Theme.scale
    // 1 in editing mode, 0 outside it, moving between them along the panel's curve.
    property real editing_value: editor !== null && editor.editing ? 1 : 0
    Behavior on editing_value {
        NumberAnimation {
            // No motion in low-vision mode (the theme's animations are off then).
            duration: Kit.Theme.animation_ms === 0 ? 0 : field.editor !== null && field.editor.editing ? 300 : 220
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.2, 0, 0, 1, 1, 1]
        }
    }

    objectName: is_comment ? "task-comment-editor" : "task-description-editor"
    spacing: 4 * s

    onEditorChanged: if (editor !== null && !editor.distraction_free) editor.scroll_handle = home_scroll
    onHome_scrollChanged: if (editor !== null && !editor.distraction_free) editor.scroll_handle = home_scroll

    // Zen: large text, editing mode held, zen's Flickable keeps the caret in view.
    function enter_zen(scroll: Item) {
        in_zen = true
        editor?.enter_distraction_free(scroll)
    }
    function leave_zen() {
        in_zen = false
        if (editor === null) return
        editor.leave_distraction_free()
        editor.scroll_handle = home_scroll
    }
    // The heading's edit button: editing mode and the keyboard.
    function focus_editor() {
        editor?.start_editing()
        text.input.forceActiveFocus()
    }

    // A reply or an edit started, or a send ended: the composer takes the keyboard.
    Connections {
        target: field.is_comment ? field.panel : null
        function onComposer_focus_requested() { field.focus_editor() }
    }

    RichToolbar {
        objectName: field.is_comment ? "comment-toolbar" : "description-toolbar"
        width: field.width
        visible: !field.in_zen && field.tools !== null && field.editor !== null && field.editor.editable && field.editor.editing
                 && (!field.is_comment || field.editor.focused)
        tools: field.tools
    }
    Rectangle {
        objectName: field.is_comment ? "comment-box" : "description-box"
        width: field.width
        height: text.implicitHeight + 12 * field.s
        radius: 10 * field.s
        // Read-only while the typed comment is on its way.
        opacity: field.is_comment && field.panel !== null && field.panel.comment_sending ? 0.6 : 1
        color: field.is_comment ? Kit.Theme.colors["muted.background"] : "transparent"
        border.width: 1
        border.color: Qt.alpha(Kit.Theme.colors.border, field.is_comment ? 1 : field.editing_value)

        RichTextEditor {
            id: text
            x: 10 * field.s
            y: 6 * field.s
            width: parent.width - 20 * field.s
            editor: field.editor
        }
    }
}
