pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The general section: the interface card (theme, language) and the notification card, or its
// placeholder until the settings arrive.
Column {
    id: view
    required property GeneralSection section
    readonly property real rem: Kit.Theme.text_size
    readonly property real s: Kit.Theme.scale

    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    SettingsCard {
        objectName: "settings-interface"
        width: parent.width
        title: I18n.texts["settings.interface"]
        hint: I18n.texts["settings.interface_hint"]
        SettingsRow {
            label: I18n.texts["settings.theme"]
            ChoicePills {
                prefix: "theme"
                options: view.section.theme_options
                current: view.section.theme
                onChosen: (value) => view.section.choose_theme(value)
            }
        }
        SettingsRow {
            label: I18n.texts["settings.language"]
            ChoicePills {
                prefix: "language"
                options: view.section.language_options
                current: view.section.language
                onChosen: (value) => view.section.choose_language(value)
            }
        }
    }

    Kit.Skeleton {
        objectName: "notifications-loading"
        visible: !view.section.load_state.ready
        width: parent.width
        height: 320 * view.s
        radius: 14 * view.s
    }

    SettingsCard {
        objectName: "settings-notifications"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["settings.notifications"]
        hint: I18n.texts["settings.notifications_hint"]
        Repeater {
            model: view.section.channels
            ToggleRow {
                required property string channel_id
                required property bool on
                label: I18n.texts["settings.channels." + channel_id]
                hint: I18n.fill(I18n.texts["settings.channels." + channel_id + "_hint"], { email: view.section.email })
                switch_name: "channel-" + channel_id
                checked: on
                onToggled: (value) => view.section.set_channel(channel_id, value)
            }
        }
        Column {
            objectName: "notification-events"
            width: parent.width
            topPadding: 0.5 * view.rem
            spacing: 0.625 * view.rem
            Repeater {
                model: view.section.events
                Kit.CheckBox {
                    // The roles through `model`: the box has a `checked` of its own.
                    required property var model
                    objectName: "event-" + model.event_id
                    text: I18n.texts["settings.events." + model.event_id]
                    checked: model.checked
                    onToggled: (value) => view.section.set_event(model.event_id, value)
                }
            }
        }
    }
}
