import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The task delete confirmation: Enter deletes, Escape (or Cancel) keeps the task.
Kit.Dialog {
    id: dialog
    required property DeleteConfirm confirm
    objectName: "task-delete-dialog"
    title: I18n.texts["board.task_delete_title"]

    function accept() {
        dialog.confirm.confirm()
        dialog.close()
    }

    Kit.Label {
        objectName: "task-delete-body"
        width: parent.width
        text: dialog.confirm.body
    }
    DeleteConfirmContent {
        objectName: "task-delete-hints"
    }
    Item {
        width: parent.width
        height: buttons.height
        focus: true
        Keys.onReturnPressed: dialog.accept()
        Keys.onEnterPressed: dialog.accept()
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: dialog.rem * 0.5
            Kit.Button {
                objectName: "task-delete-cancel"
                text: I18n.texts["common.cancel"]
                onClicked: dialog.close()
            }
            Kit.Button {
                objectName: "task-delete-confirm"
                danger: true
                text: I18n.texts["common.delete"]
                onClicked: dialog.accept()
            }
        }
    }
}
