import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The application section: size and sight, the window, the storage card and about.
Column {
    id: view
    required property AppSection section
    readonly property real rem: Kit.Theme.text_size
    readonly property real s: Kit.Theme.scale

    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    SettingsCard {
        objectName: "settings-readability"
        width: parent.width
        title: I18n.texts["settings.readability"]
        hint: I18n.texts["settings.readability_hint"]
        SettingsRow {
            label: I18n.texts["settings.scale"]
            hint: I18n.texts["settings.scale_hint"]
            ChoicePills {
                prefix: "scale"
                options: view.section.scale_options
                current: view.section.scale
                onChosen: (value) => view.section.choose_scale(value)
            }
        }
        ToggleRow {
            label: I18n.texts["settings.low_vision"]
            hint: I18n.texts["settings.low_vision_hint"]
            switch_name: "low-vision"
            checked: view.section.low_vision
            onToggled: (on) => view.section.set_low_vision(on)
        }
    }

    SettingsCard {
        objectName: "settings-window"
        width: parent.width
        title: I18n.texts["settings.app_layout"]
        hint: I18n.texts["settings.app_layout_hint"]
        ToggleRow {
            label: I18n.texts["settings.sidebar"]
            hint: I18n.texts["settings.sidebar_hint"]
            switch_name: "sidebar-expanded"
            checked: view.section.sidebar_expanded
            onToggled: (on) => view.section.set_sidebar_expanded(on)
        }
        SettingsRow {
            label: I18n.texts["settings.panel_width"]
            hint: I18n.texts["settings.panel_width_hint"]
            ChoicePills {
                prefix: "panel-width"
                options: view.section.width_options
                current: view.section.panel_width
                onChosen: (value) => view.section.choose_panel_width(value)
            }
        }
        ToggleRow {
            label: I18n.texts["settings.open_full"]
            hint: I18n.texts["settings.open_full_hint"]
            switch_name: "open-full"
            checked: view.section.opens_full
            onToggled: (on) => view.section.set_opens_full(on)
        }
    }

    StorageCardView {
        width: parent.width
        card: view.section.storage
    }

    SettingsCard {
        objectName: "settings-about"
        width: parent.width
        title: I18n.texts["settings.about"]
        SettingsRow {
            label: I18n.texts["settings.version"]
            Kit.Label {
                objectName: "app-version"
                text: view.section.version
                style: Kit.Theme.fonts.mono
                wrapMode: Text.NoWrap
            }
        }
        SettingsRow {
            label: I18n.texts["settings.server"]
            hint: I18n.texts["settings.server_hint"]
            Kit.Label {
                objectName: "app-server"
                text: view.section.server
                style: Kit.Theme.fonts.mono
                muted: true
                wrapMode: Text.NoWrap
            }
        }
        SettingsRow {
            label: I18n.texts["settings.sign_out"]
            hint: I18n.texts["settings.sign_out_hint"]
            Kit.PillButton {
                objectName: "sign-out-app"
                text: I18n.texts["nav.sign_out"]
                onClicked: view.section.sign_out()
            }
        }
    }
}
