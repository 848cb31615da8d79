import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// Asks before one comment of the open task is deleted.
Kit.Dialog {
    id: dialog
    required property DeleteCommentConfirm confirm
    objectName: "comment-delete-dialog"
    title: I18n.texts["task.comment_delete_title"]

    Kit.Label {
        objectName: "comment-delete-body"
        width: parent.width
        text: I18n.texts["task.comment_delete_body"]
        muted: true
    }
    Row {
        anchors.right: parent.right
        spacing: dialog.rem * 0.5
        Kit.Button {
            objectName: "comment-delete-cancel"
            text: I18n.texts["common.cancel"]
            onClicked: dialog.close()
        }
        Kit.Button {
            objectName: "comment-delete-confirm"
            danger: true
            text: I18n.texts["common.delete"]
            onClicked: {
                dialog.confirm.confirm()
                dialog.close()
            }
        }
    }
}
