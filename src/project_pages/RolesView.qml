import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell
import Vuro.ProjectPages

// The project's roles page: the page frame with "role-create" for those who manage roles; once
// loaded, the description, the roles list (the owner entry first) and the editor of the open
// role, or the owner's abilities when the owner entry is open. Until then a placeholder or the
// load's error text.
Item {
    id: view
    required property RolesPage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "roles-page"

    ProjectPageFrame {
        id: frame
        anchors.fill: parent
        title: I18n.texts["nav.roles"]
        action: view.page.load_state.ready && view.page.editable ? create_action : null
        body: view.page.load_state.ready ? loaded_body : view.page.load_state.failed ? failed_body : loading_body
    }

    // The frame makes its action and bodies in contexts of its own: they are wired here.
    Component {
        id: create_action
        Kit.Button {
            objectName: "role-create"
            pill: true
            emphasised: true
            implicitHeight: 40 * Kit.Theme.scale
            side_padding: 20 * Kit.Theme.scale
            style: Kit.Theme.fonts.label
            icon: "plus"
            text: I18n.texts["roles.create"]
        }
    }
    Connections {
        target: frame.action_item as Kit.Button
        function onClicked() {
            const dialog = create_dialog.createObject(view, {form: view.page.open_create(), page: view.page}) as RoleCreateDialog
            dialog?.open()
        }
    }

    Component {
        id: loaded_body
        RolesLoadedBody {}
    }
    Binding { target: frame.body_item as RolesLoadedBody; property: "page"; value: view.page }

    Component {
        id: failed_body
        Text {
            objectName: "roles-failed"
            textFormat: Text.PlainText
            text: I18n.texts["common.error"]
            font: Kit.Theme.fonts.body
            color: Kit.Theme.colors.foreground
        }
    }

    Component {
        id: loading_body
        Item {
            objectName: "roles-loading"
            implicitHeight: bars.implicitHeight + 28 * Kit.Theme.scale
            Column {
                id: bars
                x: 14 * Kit.Theme.scale
                y: 14 * Kit.Theme.scale
                width: 420 * Kit.Theme.scale - 28 * Kit.Theme.scale
                spacing: 10 * Kit.Theme.scale
                Repeater {
                    model: 3
                    Kit.Skeleton {
                        width: parent.width
                        height: 20 * Kit.Theme.scale
                    }
                }
            }
        }
    }




    Component {
        id: create_dialog
        RoleCreateDialog {}
    }
}
