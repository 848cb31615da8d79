pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The AI connections page: the description, then the placeholder while the first list loads,
// the error line when it could not, or one card per provider the service offers ("ai-add-{value}"
// opens the connection form for it).
Column {
    id: view
    required property AiConnectionsSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    // The open connection dialog: it sits over the window, and goes with the page.
    property AiConnectionDialog dialog: null

    objectName: "ai-connections"
    Component.onDestruction: if (view.dialog) view.dialog.destroy()
    width: parent ? parent.width : implicitWidth
    spacing: 0.75 * rem

    // The section closes this window's dialog after an add.
    Binding {
        target: view.section
        property: "window"
        value: view.Window.window
    }

    Kit.Label {
        objectName: "ai-description"
        width: parent.width
        text: I18n.texts["ai.description"]
        style: Kit.Theme.fonts.row_title
        lineHeight: 1.5
        muted: true
    }
    Kit.Skeleton {
        objectName: "ai-loading"
        visible: !view.section.load_state.ready && !view.section.load_state.failed
        width: parent.width
        height: 320 * view.s
        radius: 14 * view.s
    }
    Kit.Label {
        objectName: "ai-error"
        visible: view.section.load_state.failed
        width: parent.width
        text: I18n.texts["common.error"]
    }
    Repeater {
        model: view.section.cards
        delegate: AiProviderCard {
            width: view.width
            onAdd_requested: (card_index) => {
                const form = view.section.new_form(card_index)
                if (!form) return
                const dialog = dialog_component.createObject(view.Window.window.contentItem,
                                                             {form: form, section: view.section}) as AiConnectionDialog
                view.dialog = dialog
                dialog.open()
            }
            onMenu_requested: (menu, connection_id) => view.section.fill_menu(menu, connection_id)
        }
    }
    Component {
        id: dialog_component
        AiConnectionDialog {}
    }
}
