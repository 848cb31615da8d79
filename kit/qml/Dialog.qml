import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// A modal dialog over the whole window: the window dims behind it, Escape or a press outside
// closes it (unless `modal_only`), and while it is open the window root counts it, so views
// stop their global keys. Opens and closes with the kit's dialog timing (none in low vision).
// A window shows one dialog at a time: opening one closes the one shown before (DialogSlot).
//
//   Dialog { objectName: "delete-task-dialog"; title: "Delete the task?"; Label { … } }
T.Popup {
    id: dialog
    property string title
    // true: only the dialog's own buttons close it.
    property bool modal_only: false
    default property alias contents: body_column.data
    readonly property real rem: Theme.text_size

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: modal_only ? T.Popup.NoAutoClose : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)
    padding: rem * 1.5
    width: Math.min(parent ? parent.width - 2 * rem : implicitWidth, Math.max(implicitWidth, 420 * Theme.scale))
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    // Counted from the moment it starts to show until it is hidden, whatever opened or closed
    // it: a dialog that takes the focus as it starts to show is already counted then.
    property bool counted: false
    onVisibleChanged: {
        if (visible && !counted) { counted = true; Toasts.dialog_opened() }
        else if (!visible && counted) { counted = false; Toasts.dialog_closed() }
    }
    onAboutToShow: {
        if (!counted) { counted = true; Toasts.dialog_opened() }
        DialogSlot.opened(dialog, dialog.parent)
    }
    onClosed: DialogSlot.closed(dialog)
    Component.onDestruction: {
        if (counted) Toasts.dialog_closed()
        DialogSlot.closed(dialog)
    }

    T.Overlay.modal: Rectangle {
        objectName: "dialog-overlay"
        color: Theme.colors.overlay
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.animation_ms }
        NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: Theme.animation_ms; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.animation_ms }
    }

    background: Rectangle {
        objectName: "dialog-panel"
        radius: Theme.radius_large
        color: Theme.colors["popover.background"]
        border.width: 1
        border.color: Theme.colors.border
    }
    // The body scrolls when the dialog would be taller than its window (a long form at a large
    // scale in a small window); the title stays.
    contentItem: Column {
        id: content_column
        spacing: dialog.rem
        Label {
            id: title_label
            objectName: "dialog-title"
            visible: dialog.title.length > 0
            width: parent.width
            text: dialog.title
            style: Theme.fonts.heading
            color: Theme.colors["popover.foreground"]
        }
        Flickable {
            id: body_scroll
            objectName: "dialog-scroll"
            readonly property real room: dialog.parent
                ? dialog.parent.height - 2 * dialog.rem - dialog.topPadding - dialog.bottomPadding
                  - (title_label.visible ? title_label.height + content_column.spacing : 0)
                : body_column.implicitHeight
            width: parent.width
            implicitHeight: Math.min(body_column.implicitHeight, Math.max(4 * dialog.rem, room))
            height: implicitHeight
            contentWidth: width
            contentHeight: body_column.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: body_column
                width: body_scroll.width
                spacing: dialog.rem * 0.75
            }
        }
    }
}
