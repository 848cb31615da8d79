import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// Asks before one recorded change of the open task is undone.
Kit.Dialog {
    id: dialog
    required property RevertConfirm confirm
    objectName: "revert-dialog"
    title: I18n.texts["task.revert_title"]

    Kit.Label {
        objectName: "revert-body"
        width: parent.width
        text: I18n.texts["task.revert_body"]
        muted: true
    }
    Row {
        anchors.right: parent.right
        spacing: dialog.rem * 0.5
        Kit.Button {
            objectName: "revert-cancel"
            text: I18n.texts["common.cancel"]
            onClicked: dialog.close()
        }
        Kit.Button {
            objectName: "revert-confirm"
            emphasised: true
            text: I18n.texts["task.revert"]
            onClicked: {
                dialog.confirm.confirm()
                dialog.close()
            }
        }
    }
}
