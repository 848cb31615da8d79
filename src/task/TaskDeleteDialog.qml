import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The confirmation before a task is deleted, for the board and the task panel alike: the message,
// the key hints, Cancel and Delete. Enter or the Delete button confirms, Escape or Cancel cancels; the
// owner decides what each does and when the dialog shows.
Kit.Dialog {
    id: dialog
    property string message
    signal confirmed()
    signal cancelled()
    objectName: "task-delete-dialog"
    title: I18n.texts["board.task_delete_title"]

    Kit.Label {
        objectName: "task-delete-body"
        // Holds the dialog's focus for its keys.
        focus: true
        Keys.onReturnPressed: dialog.confirmed()
        Keys.onEnterPressed: dialog.confirmed()
        Keys.onEscapePressed: dialog.cancelled()
        width: parent ? parent.width : 0
        text: dialog.message
    }
    DeleteConfirmContent {
        objectName: "task-delete-hints"
    }
    Row {
        anchors.right: parent ? parent.right : undefined
        spacing: dialog.rem * 0.5
        Kit.Button {
            objectName: "task-delete-cancel"
            text: I18n.texts["common.cancel"]
            onClicked: dialog.cancelled()
        }
        Kit.Button {
            objectName: "task-delete-confirm"
            danger: true
            text: I18n.texts["common.delete"]
            onClicked: dialog.confirmed()
        }
    }
}
