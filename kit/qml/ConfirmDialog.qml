import QtQuick
import Vuro.Kit

// A confirmation: the title, an optional body, Cancel and the confirm button in the danger
// variant. Confirm emits confirmed() and closes at once (the action's answer comes later, as the
// action decides); Cancel, Escape and a press outside only close.
//
//   ConfirmDialog { title: "Delete?"; cancel_text: "Cancel"; confirm_text: "Delete"; onConfirmed: page.remove(id) }
Dialog {
    id: dialog
    property string body
    property string cancel_text
    property string confirm_text
    signal confirmed()

    objectName: "confirm-dialog"

    Label {
        objectName: "confirm-body"
        visible: dialog.body.length > 0
        width: parent ? parent.width : 0
        text: dialog.body
        muted: true
        wrapMode: Text.Wrap
    }
    Item {
        width: parent ? parent.width : 0
        height: buttons.implicitHeight + dialog.rem * 0.25
        Row {
            id: buttons
            anchors { right: parent.right; bottom: parent.bottom }
            spacing: dialog.rem * 0.5
            Button {
                objectName: "confirm-cancel"
                text: dialog.cancel_text
                onClicked: dialog.close()
            }
            Button {
                objectName: "confirm-ok"
                danger: true
                text: dialog.confirm_text
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
        }
    }
}
