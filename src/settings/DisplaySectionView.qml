pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The display section: one card with the task-description switch.
Column {
    id: view
    required property DisplaySection section
    readonly property real rem: Kit.Theme.text_size

    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    SettingsCard {
        objectName: "display-cards"
        width: parent.width
        title: I18n.texts["settings.display_cards"]
        hint: I18n.texts["settings.display_hint"]

        ToggleRow {
            width: parent.width
            label: I18n.texts["settings.display_descriptions"]
            hint: I18n.texts["settings.display_descriptions_hint"]
            switch_name: "display-descriptions"
            checked: view.section.show_task_descriptions
            onToggled: (on) => view.section.set_show_descriptions(on)
        }
    }
}
