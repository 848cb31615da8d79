import QtQuick
import Vuro.Kit as Kit
import Vuro.Settings

// The dialog that adds an AI connection; the form goes back to the section when the dialog goes.
Kit.Dialog {
    id: dialog
    required property ConnectionForm form
    required property AiConnectionsSection section
    objectName: "ai-dialog"
    title: dialog.form.title
    width: 560 * Kit.Theme.scale
    onClosed: destroy()
    Component.onDestruction: if (dialog.section && dialog.form) dialog.section.drop_form(dialog.form)
    AiConnectionFormView {
        width: dialog.availableWidth
        form: dialog.form
    }
}
