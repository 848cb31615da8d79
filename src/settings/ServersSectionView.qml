pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The servers page: one card holding the description, then the server cards ("server-{id}"), the
// empty text, the error text or the placeholder while the first list loads, and "server-add".
// "server-add" and the cards' "edit-{id}" open the server dialog.
Column {
    id: view
    required property ServersSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    // The open server dialog: it sits over the window, and goes with the page.
    property ServerFormDialog dialog: null

    objectName: "servers-section"
    Component.onDestruction: if (view.dialog) view.dialog.destroy()
    width: parent ? parent.width : implicitWidth

    function open_form(server_id: string) {
        const form = view.section.new_form(server_id)
        if (!form) return
        form.window = view.Window.window
        const dialog = dialog_component.createObject(view.Window.window.contentItem,
                                                     {form: form, section: view.section}) as ServerFormDialog
        view.dialog = dialog
        dialog.open()
    }

    SettingsCard {
        objectName: "servers"
        width: parent.width
        title: I18n.texts["settings.sections.project_servers"]
        hint: I18n.texts["servers.description"]

        Column {
            id: server_list
            objectName: "server-list"
            visible: list.count > 0
            width: parent.width
            spacing: 0.75 * view.rem
            Repeater {
                id: list
                model: view.section.rows
                delegate: ServerCard {
                    width: server_list.width
                    section: view.section
                    onEdit_requested: (server_id) => view.open_form(server_id)
                }
            }
        }
        Kit.Label {
            objectName: "servers-empty"
            visible: view.section.load_state.ready && list.count === 0
            width: parent.width
            text: I18n.texts["servers.empty"]
            style: Kit.Theme.fonts.small
            muted: true
        }
        Kit.Label {
            objectName: "servers-error"
            visible: view.section.load_state.failed
            width: parent.width
            text: I18n.texts["common.error"]
            style: Kit.Theme.fonts.small
        }
        Kit.Skeleton {
            objectName: "servers-loading"
            visible: !view.section.load_state.ready && !view.section.load_state.failed
            width: parent.width
            height: 160 * view.s
            radius: 12 * view.s
        }
        Kit.Button {
            objectName: "server-add"
            icon: "plus"
            pill: true
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            text: I18n.texts["servers.add"]
            onClicked: view.open_form("")
        }
    }

    Component {
        id: dialog_component
        ServerFormDialog {}
    }
}
