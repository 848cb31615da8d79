pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The content of the server dialog: "server-name", then "server-host" beside "server-port",
// "server-username", the recheck note when editing, the error of the last attempt
// ("server-form-error") and "server-save", busy while a save is on its way.
Column {
    id: view
    required property ServerForm form
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "server-form"
    spacing: rem

    SettingsField {
        width: parent.width
        label: I18n.texts["server_setup.name"]
        Kit.TextInput {
            objectName: "server-name"
            width: parent.width
            implicitHeight: 40 * view.s
            font: Kit.Theme.fonts.small
            placeholder: "production"
            text: view.form.name
            onTextEdited: view.form.name = text
        }
    }
    Row {
        width: parent.width
        spacing: 0.75 * view.rem
        SettingsField {
            width: parent.width - port_field.width - parent.spacing
            label: I18n.texts["server_setup.host"]
            Kit.TextInput {
                objectName: "server-host"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                placeholder: view.form.host_placeholder
                text: view.form.host
                onTextEdited: view.form.host = text
            }
        }
        SettingsField {
            id: port_field
            width: 96 * view.s
            label: I18n.texts["server_setup.port"]
            Kit.TextInput {
                objectName: "server-port"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                placeholder: "22"
                text: view.form.port
                onTextEdited: view.form.port = text
            }
        }
    }
    SettingsField {
        width: parent.width
        label: I18n.texts["server_setup.username"]
        Kit.TextInput {
            objectName: "server-username"
            width: parent.width
            implicitHeight: 40 * view.s
            font: Kit.Theme.fonts.small
            placeholder: "vuro"
            text: view.form.username
            onTextEdited: view.form.username = text
        }
    }
    Kit.Label {
        objectName: "server-recheck"
        visible: view.form.editing
        width: parent.width
        text: I18n.texts["server_setup.recheck"]
        style: Kit.Theme.fonts.meta
        muted: true
    }
    Kit.Label {
        objectName: "server-form-error"
        visible: view.form.error.length > 0
        width: parent.width
        text: view.form.error
        textFormat: Text.PlainText
        style: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["danger.background"]
        wrapMode: Text.Wrap
    }
    Item {
        width: parent.width
        height: save.implicitHeight
        Kit.Button {
            id: save
            objectName: "server-save"
            anchors.right: parent.right
            pill: true
            emphasised: true
            busy: view.form.saving
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            text: I18n.texts["settings.save"]
            onClicked: view.form.save()
        }
    }
}
