import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The new-role dialog; the form goes back to the page when the dialog goes.
Kit.Dialog {
    id: dialog
    required property RoleCreate form
    required property RolesPage page
    objectName: "role-create-dialog"
    title: I18n.texts["roles.create"]
    width: 460 * Kit.Theme.scale
    onClosed: destroy()
    Component.onDestruction: dialog.page.drop_create(dialog.form)
    RoleCreateView {
        width: dialog.availableWidth
        form: dialog.form
    }
}
