import QtQuick
import Vuro.Kit as Kit
import Vuro.RichText
import Vuro.Task
import Vuro.App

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

    // In the panel the composer's frame, scroll and toolbar are the panel body's: the field is
    // the bare editor there. The description (and the composer while zen shows it) has its box.
    readonly property bool framed: !is_comment || in_zen
    // Empty, and the user may write it: the box is filled while the pointer is over it.
    readonly property bool inviting: !is_comment && panel !== null && panel.description_empty && panel.can_edit_description

    Rectangle {
        objectName: field.is_comment ? "comment-box" : "description-box"
        // The description's box stands out by its padding on both sides, so that its text lines
        // up with the heading above it.
        x: field.is_comment ? 0 : -10 * field.s
        width: field.width - 2 * x
        height: text.implicitHeight + (field.framed ? (field.is_comment ? 18 : 12) * field.s : 0)
        radius: 10 * field.s
        // Read-only while the typed comment is on its way.
        opacity: field.is_comment && field.panel !== null && field.panel.comment_sending ? 0.6 : 1
        color: field.is_comment ? (field.framed ? Kit.Theme.colors["muted.background"] : "transparent")
             : field.inviting && box_hover.hovered ? Qt.alpha(Kit.Theme.colors["muted.background"], 0.5) : "transparent"
        border.width: field.framed ? 1 : 0
        border.color: field.is_comment
            ? (field.editor !== null && field.editor.focused ? Kit.Theme.colors.ring : Kit.Theme.colors["input.border"])
            : Qt.alpha(Kit.Theme.colors.border, field.editing_value)

        HoverHandler { id: box_hover; enabled: field.inviting }
        RichTextEditor {
            id: text
            x: field.framed ? (field.is_comment ? 12 : 10) * field.s : 0
            y: field.framed ? (field.is_comment ? 9 : 6) * field.s : 0
            width: parent.width - 2 * x
            editor: field.editor
        }
    }
    // The description's bar while it is being edited: its toolbar and how the text is saved,
    // fading in and out with the editing mode.
    Row {
        objectName: "task-description-bar"
        visible: !field.is_comment && !field.in_zen && field.editing_value > 0 && field.tools !== null
        opacity: field.editing_value
        width: field.width
        topPadding: 0.25 * Kit.Theme.text_size
        spacing: 0.5 * Kit.Theme.text_size
        RichToolbar {
            objectName: "description-toolbar"
            width: field.width - save_hint.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            tools: field.tools
        }
        Text {
            id: save_hint
            objectName: "task-save-hint"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, field.width / 2)
            elide: Text.ElideRight
            text: I18n.texts["task.save_hint"]
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.note
        }
    }
}
