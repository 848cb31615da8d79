pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The content of the dialog that adds an AI connection: the kind buttons "ai-kind-{kind}" (two or
// more kinds), the guide (numbered steps, "ai-guide-link", the copy box with "ai-guide-copy", the
// note), the name, the credential (masked, also the pasted JSON of a Google subscription), the
// API address, the error line "ai-form-error" and "ai-add". Enter does not send.
Column {
    id: view
    required property ConnectionForm form
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "ai-form"
    spacing: rem

    // The kind switcher.
    Rectangle {
        objectName: "ai-kinds"
        visible: view.form.kinds.length >= 2
        width: kinds_row.implicitWidth + 6 * view.s
        height: kinds_row.implicitHeight + 6 * view.s
        radius: 10 * view.s
        color: Kit.Theme.colors["secondary.background"]
        Row {
            id: kinds_row
            x: 3 * view.s
            y: 3 * view.s
            spacing: 2 * view.s
            Repeater {
                model: view.form.kinds
                delegate: Kit.Button {
                    id: kind_button
                    required property string modelData
                    required property int index
                    objectName: "ai-kind-" + kind_button.modelData
                    small: true
                    emphasised: view.form.kind === kind_button.modelData
                    ghost: view.form.kind !== kind_button.modelData
                    text: view.form.kind_labels[kind_button.index] ?? ""
                    onClicked: view.form.select_kind(kind_button.modelData)
                }
            }
        }
    }

    // The guide: always there, empty when nothing applies.
    Rectangle {
        objectName: "ai-guide"
        width: parent.width
        height: guide.implicitHeight + 1.75 * view.rem
        radius: 12 * view.s
        color: Kit.Theme.colors["secondary.background"]
        Column {
            id: guide
            x: view.rem
            y: 0.875 * view.rem
            width: parent.width - 2 * view.rem
            spacing: 0.625 * view.rem
            Column {
                width: parent.width
                spacing: 0.5 * view.rem
                visible: view.form.steps.length > 0
                Repeater {
                    model: view.form.steps
                    delegate: Row {
                        id: step
                        required property string modelData
                        required property int index
                        objectName: "ai-step-" + (step.index + 1)
                        width: guide.width
                        spacing: 0.5 * view.rem
                        Kit.Label {
                            id: number
                            width: Math.max(implicitWidth, 1.25 * view.rem)
                            text: (step.index + 1) + "."
                            style: Kit.Theme.fonts.caption
                            lineHeight: 1.5
                        }
                        Kit.Label {
                            width: parent.width - number.width - parent.spacing
                            text: step.modelData
                            style: Kit.Theme.fonts.caption
                            lineHeight: 1.5
                        }
                    }
                }
            }
            Kit.Button {
                objectName: "ai-guide-link"
                visible: view.form.link.length > 0
                small: true
                icon: "external-link"
                text: view.form.link_label
                onClicked: view.form.open_link()
            }
            Rectangle {
                objectName: "ai-guide-copy-box"
                visible: view.form.copy_text.length > 0
                width: parent.width
                height: Math.max(copy_text.implicitHeight, copy_button.height) + view.rem
                radius: 8 * view.s
                color: Kit.Theme.colors.background
                Kit.Label {
                    id: copy_text
                    objectName: "ai-guide-copy-text"
                    x: 0.75 * view.rem
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - copy_button.width - 0.75 * view.rem
                    text: view.form.copy_text
                    style: Kit.Theme.fonts.mono_meta
                    wrapMode: Text.WrapAnywhere
                }
                Kit.Button {
                    id: copy_button
                    objectName: "ai-guide-copy"
                    anchors.right: parent.right
                    anchors.rightMargin: 0.25 * view.rem
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    ghost: true
                    icon: "copy"
                    text: view.form.copy_label
                    onClicked: view.form.copy_guide_text()
                }
            }
            Row {
                objectName: "ai-guide-note"
                visible: view.form.note.length > 0
                width: parent.width
                spacing: 0.5 * view.rem
                Kit.Icon {
                    id: note_icon
                    y: 2 * view.s
                    width: 14 * view.s
                    height: 14 * view.s
                    name: "circle-alert"
                    color: Kit.Theme.colors["muted.foreground"]
                }
                Kit.Label {
                    width: parent.width - note_icon.width - parent.spacing
                    text: view.form.note
                    style: Kit.Theme.fonts.caption
                    lineHeight: 1.5
                }
            }
        }
    }

    SettingsField {
        objectName: "ai-name-field"
        visible: view.form.shows_name
        label: I18n.texts["ai.form.name"]
        hint: I18n.texts["ai.form.name_hint"]
        Kit.TextInput {
            objectName: "ai-name"
            width: parent.width
            placeholder: "subscription 1"
            text: view.form.name
            onEdited: view.form.name = text
        }
    }
    SettingsField {
        objectName: "ai-credential-field"
        visible: view.form.shows_credential
        label: view.form.credential_label
        hint: view.form.credential_hint
        // A key, a token or the pasted token file: all masked.
        Kit.TextInput {
            objectName: "ai-credential"
            visible: !view.form.json_mode
            width: parent.width
            password: true
            text: view.form.credential
            onEdited: view.form.credential = text
        }
        Kit.TextInput {
            objectName: "ai-json"
            visible: view.form.json_mode
            width: parent.width
            password: true
            placeholder: "{\"refresh_token\": \"...\", ...}"
            text: view.form.json
            onEdited: view.form.json = text
        }
    }
    SettingsField {
        objectName: "ai-base-url-field"
        visible: view.form.shows_address
        label: view.form.address_label
        hint: view.form.address_hint
        Kit.TextInput {
            objectName: "ai-base-url"
            width: parent.width
            text: view.form.base_url
            onEdited: view.form.base_url = text
        }
    }
    Kit.Label {
        objectName: "ai-form-error"
        visible: text.length > 0
        width: parent.width
        text: view.form.error_line
        style: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["danger.background"]
    }
    Kit.Button {
        objectName: "ai-add"
        emphasised: true
        height: 40 * view.s
        side_padding: 20 * view.s
        radius: height / 2
        style: Kit.Theme.fonts.label
        busy: view.form.pending
        enabled: !view.form.submit_disabled
        text: I18n.texts["ai.form.check_and_add"]
        onClicked: view.form.submit()
    }
}
