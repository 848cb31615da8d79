import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.RichText

// The link dialog of one editor: the address, and Remove the link (only when the caret was on a
// link), Cancel and Save. Enter in the address saves. Saving or removing is one undo step of the
// editor; the form then says it is done, the dialog closes and the editor takes the focus back.
// While the dialog is open the window counts it, so the editor keeps its editing mode. The form
// is set after the dialog is made, so every use of it allows none.
Kit.Dialog {
    id: dialog
    required property LinkForm form
    objectName: "link-dialog"
    title: I18n.texts["rich_text.link"]
    width: Math.min(parent ? parent.width - 2 * rem : 440 * Kit.Theme.scale, 440 * Kit.Theme.scale)

    // The address takes the keys from the moment the dialog starts to show, not only once its
    // fade has ended; however the dialog closes, the editor takes the focus back.
    onAboutToShow: address.forceActiveFocus()
    onOpened: address.forceActiveFocus()
    onAboutToHide: if (dialog.form) dialog.form.dismiss()

    Connections {
        target: dialog.form
        function onDone() { dialog.close() }
    }

    // The dialog's buttons: 32 high with fully rounded ends, a 13 px label at weight 500 and 14
    // on either side.
    component PillButton: Kit.Button {
        implicitHeight: 32 * Kit.Theme.scale
        radius: height / 2
        style: Kit.Theme.fonts.button
        side_padding: 14 * Kit.Theme.scale
    }

    Column {
        width: parent.width
        spacing: dialog.rem

        Kit.TextInput {
            id: address
            objectName: "link-input"
            width: parent.width
            font: Kit.Theme.fonts.small
            placeholder: dialog.form ? dialog.form.placeholder : ""
            text: dialog.form ? dialog.form.text : ""
            onTextChanged: if (dialog.form) dialog.form.text = text
            onAccepted: if (dialog.form) dialog.form.apply(false)
        }

        Row {
            anchors.right: parent.right
            spacing: dialog.rem * 0.5

            PillButton {
                objectName: "link-remove"
                visible: !!dialog.form && dialog.form.editing
                text: I18n.texts["rich_text.unlink"]
                onClicked: if (dialog.form) dialog.form.apply(true)
            }
            PillButton {
                objectName: "link-cancel"
                text: I18n.texts["common.cancel"]
                onClicked: dialog.close()
            }
            PillButton {
                objectName: "link-save"
                emphasised: true
                text: I18n.texts["common.save"]
                onClicked: if (dialog.form) dialog.form.apply(false)
            }
        }
    }
}
