pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Settings
import Vuro.Task

// The profile section: two skeletons until the profile came, then "How others see you" (the
// preview, "photo-change" and "photo-remove", the colour swatches "color-{i}", name, about and
// "save-profile") and "Sign-in and security" (pending changes with "cancel-{type}", the current
// password for an account that has one, "change-username", "change-email" and the new password
// with "change-password"). The inputs are the section's texts: a reload writes them back.
Column {
    id: view
    required property ProfileSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property FileDialog picker_dialog: picker

    objectName: "profile-section"
    width: parent ? parent.width : implicitWidth
    spacing: view.section.load_state.ready ? 1.25 * rem : rem

    Kit.Skeleton {
        objectName: "profile-loading"
        visible: !view.section.load_state.ready
        width: parent.width
        height: 200 * view.s
        radius: 14 * view.s
    }
    Kit.Skeleton {
        visible: !view.section.load_state.ready
        width: parent.width
        height: 260 * view.s
        radius: 14 * view.s
    }

    // ---- How others see you

    SettingsCard {
        objectName: "profile-look"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["settings.look"]
        hint: I18n.texts["settings.look_hint"]

        Row {
            spacing: view.rem
            PersonAvatar {
                objectName: "profile-preview"
                anchors.verticalCenter: parent.verticalCenter
                width: 64 * view.s
                height: width
                avatar: view.section.preview
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.5 * view.rem
                Kit.Button {
                    objectName: "photo-change"
                    pill: true
                    text: I18n.texts["settings.photo_change"]
                    onClicked: picker.open()
                }
                Kit.Button {
                    objectName: "photo-remove"
                    visible: view.section.avatar_url.length > 0
                    pill: true
                    text: I18n.texts["settings.photo_remove"]
                    onClicked: view.section.remove_photo()
                }
            }
        }
        SettingsField {
            objectName: "profile-color"
            label: I18n.texts["settings.color"]
            Flow {
                width: parent.width
                spacing: 0.5 * view.rem
                Repeater {
                    model: view.section.colors
                    delegate: ColorSwatch {
                        id: swatch
                        required property string modelData
                        color_text: modelData
                        current_text: view.section.current_color
                        has_current: view.section.has_color
                        onPicked: view.section.choose_color(swatch.index)
                    }
                }
            }
        }
        SettingsField {
            label: I18n.texts["settings.name"]
            Kit.TextInput {
                objectName: "profile-name"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                text: view.section.name
                onTextEdited: view.section.name = text
            }
        }
        SettingsField {
            label: I18n.texts["settings.bio"]
            Kit.MultiLineInput {
                objectName: "profile-bio"
                width: parent.width
                minimum_rows: 2
                maximum_rows: 8
                text: view.section.bio
                onEdited: view.section.bio = text
            }
        }
        Kit.Button {
            objectName: "save-profile"
            pill: true
            emphasised: true
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            text: I18n.texts["settings.save"]
            onClicked: view.section.save_profile()
        }
    }

    // ---- Sign-in and security

    SettingsCard {
        objectName: "profile-security"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["settings.security"]
        hint: I18n.texts["settings.security_hint"]

        Repeater {
            model: view.section.pending
            delegate: PendingChangeRow {
                objectName: "pending-" + change.type
                width: parent.width
                onCancelled: (type) => view.section.cancel_pending(type)
            }
        }
        SettingsField {
            visible: view.section.has_password
            label: I18n.texts["settings.current_password"]
            Kit.TextInput {
                objectName: "current-password"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                password: true
                text: view.section.current_password
                onTextEdited: view.section.current_password = text
            }
        }
        ProfileChangeRow {
            label: I18n.texts["settings.username"]
            input_name: "profile-username"
            button_name: "change-username"
            value: view.section.username
            onTyped: (text) => view.section.username = text
            onChange: view.section.change_username()
        }
        ProfileChangeRow {
            label: I18n.texts["settings.email"]
            input_name: "profile-email"
            button_name: "change-email"
            value: view.section.email
            onTyped: (text) => view.section.email = text
            onChange: view.section.change_email()
        }
        SettingsField {
            label: I18n.texts["settings.new_password"]
            Kit.TextInput {
                objectName: "new-password"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                password: true
                text: view.section.new_password
                onTextEdited: view.section.new_password = text
            }
        }
        SettingsField {
            label: I18n.texts["settings.password_again"]
            Kit.TextInput {
                objectName: "password-again"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                password: true
                text: view.section.password_again
                onTextEdited: view.section.password_again = text
            }
        }
        Kit.Button {
            objectName: "change-password"
            pill: true
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            text: I18n.texts["settings.change"]
            onClicked: view.section.change_password()
        }
    }

    FileDialog {
        id: picker
        objectName: "photo-dialog"
        title: I18n.texts["settings.photo_change"]
        fileMode: FileDialog.OpenFile
        onAccepted: view.section.change_photo(selectedFile)
    }
}
