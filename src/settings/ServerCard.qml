pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// One server of the servers page: the name and address with the connection state, the seven
// buttons ("check-{id}", "setup-{id}", "edit-{id}", "rotate-{id}", "deploy-{id}",
// "deploy-web-{id}", "remove-{id}", never disabled) and, while open, the setup instructions with
// the command ("copy-script-{id}", only for an address the command may hold) and the public key
// ("copy-key-{id}"). Drawn from a row of the section's list.
Rectangle {
    id: card
    required property ServersSection section
    required property string server_id
    required property string name
    required property string address
    required property string status
    required property int connection
    required property bool expanded
    required property string public_key
    required property string command
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    signal edit_requested(string server_id)

    objectName: "server-" + server_id
    implicitHeight: column.implicitHeight + 2 * rem
    radius: 12 * s
    color: "transparent"
    // One pixel whatever the scale.
    border.width: 1
    border.color: Kit.Theme.colors.border

    Column {
        id: column
        x: card.rem
        y: card.rem
        width: card.width - 2 * card.rem
        spacing: 0.75 * card.rem

        Row {
            width: parent.width
            spacing: 0.75 * card.rem
            Column {
                width: parent.width - status_label.width - parent.spacing
                Kit.Label {
                    objectName: "server-name-" + card.server_id
                    width: parent.width
                    text: card.name
                    textFormat: Text.PlainText
                    weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Kit.Label {
                    objectName: "server-address-" + card.server_id
                    width: parent.width
                    text: card.address
                    textFormat: Text.PlainText
                    style: Kit.Theme.fonts.mono_meta
                    muted: true
                    elide: Text.ElideRight
                }
            }
            Kit.Label {
                id: status_label
                objectName: "server-status-" + card.server_id
                width: Math.min(implicitWidth, column.width * 0.5)
                text: card.status
                textFormat: Text.PlainText
                style: Kit.Theme.fonts.meta
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                color: card.connection === 1 ? Appearance.green
                     : card.connection === 2 ? Kit.Theme.colors["danger.background"]
                     : Kit.Theme.colors["muted.foreground"]
            }
        }

        Flow {
            width: parent.width
            spacing: 0.25 * card.rem
            Kit.Button {
                objectName: "check-" + card.server_id
                small: true
                icon: "refresh-cw"
                text: I18n.texts["servers.check"]
                onClicked: card.section.check(card.server_id)
            }
            Kit.Button {
                objectName: "setup-" + card.server_id
                small: true
                ghost: true
                text: I18n.texts["servers.setup"]
                onClicked: card.section.toggle_setup(card.server_id)
            }
            Kit.Button {
                objectName: "edit-" + card.server_id
                small: true
                ghost: true
                icon: "pencil"
                onClicked: card.edit_requested(card.server_id)
            }
            Kit.Button {
                objectName: "rotate-" + card.server_id
                small: true
                ghost: true
                text: I18n.texts["servers.rotate_key"]
                onClicked: card.section.rotate_key(card.server_id)
            }
            Kit.Button {
                objectName: "deploy-" + card.server_id
                small: true
                ghost: true
                icon: "rocket"
                text: I18n.texts["servers.run_deploy"]
                onClicked: card.section.run_deploy(card.server_id)
                Kit.Tooltip { text: I18n.texts["servers.run_deploy_tooltip"] }
            }
            Kit.Button {
                objectName: "deploy-web-" + card.server_id
                small: true
                ghost: true
                icon: "external-link"
                text: I18n.texts["servers.configure_deploy"]
                onClicked: card.section.open_deploy_settings()
            }
            Kit.Button {
                id: remove_button
                objectName: "remove-" + card.server_id
                small: true
                ghost: true
                icon: "trash"
                onClicked: card.section.confirm_remove(card.server_id, remove_button)
                Kit.Tooltip { text: I18n.texts["servers.remove"] }
            }
        }

        Column {
            objectName: "server-setup-" + card.server_id
            visible: card.expanded
            width: parent.width
            spacing: 0.75 * card.rem

            Kit.Label {
                width: parent.width
                text: I18n.texts["server_setup.steps.linux"]
                style: Kit.Theme.fonts.caption
                muted: true
                wrapMode: Text.Wrap
                lineHeight: 1.4
            }
            // The command, or why there is none.
            ServerCodeBox {
                visible: card.command.length > 0
                width: parent.width
                code_name: "script-" + card.server_id
                copy_name: "copy-script-" + card.server_id
                code: card.command
                tooltip: I18n.texts["server_setup.copy"]
                onCopy: card.section.copy_command(card.server_id)
            }
            Kit.Label {
                objectName: "no-script-" + card.server_id
                visible: card.command.length === 0
                width: parent.width
                text: I18n.texts["servers.no_script"]
                style: Kit.Theme.fonts.meta
                color: Kit.Theme.colors["danger.background"]
                wrapMode: Text.Wrap
            }
            ServerCodeBox {
                width: parent.width
                code_name: "key-" + card.server_id
                copy_name: "copy-key-" + card.server_id
                code: card.public_key
                tooltip: I18n.texts["servers.copy_key"]
                onCopy: card.section.copy_key(card.server_id)
            }
        }
    }
}
