import QtQuick
import Vuro.Kit as Kit
import Vuro.Settings

// The dialog that adds or changes a server; the form goes back to the section when the dialog
// goes. The form closes this window's dialog after a save.
Kit.Dialog {
    id: dialog
    required property ServerForm form
    required property ServersSection section
    objectName: "server-dialog"
    title: dialog.form ? dialog.form.title : ""
    width: Math.min(parent ? parent.width - 2 * Kit.Theme.text_size : 460 * Kit.Theme.scale, 460 * Kit.Theme.scale)
    onClosed: destroy()
    Component.onDestruction: if (dialog.section && dialog.form) dialog.section.drop_form(dialog.form)
    ServerFormView {
        width: dialog.availableWidth
        form: dialog.form
    }
}
