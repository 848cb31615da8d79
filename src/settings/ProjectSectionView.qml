pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Settings

// The project's own settings: "General" (name, description, agents' instructions and
// "save-project"), the colour swatches "project-color-{entry}", the switches "project-public" and
// "project-disable-tests", and, for those who may delete, "delete-project". Without the editing
// right everything above the delete card is read-only and there is no Save button.
Column {
    id: view
    required property ProjectSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "project-section"
    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    SettingsCard {
        objectName: "project-general"
        width: parent.width
        title: I18n.texts["settings.project_general"]
        hint: I18n.texts["settings.project_general_hint"]

        SettingsField {
            label: I18n.texts["settings.project_name"]
            Kit.TextInput {
                objectName: "project-name"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                enabled: view.section.can_edit
                text: view.section.name_text
                onTextEdited: view.section.name_text = text
            }
        }
        SettingsField {
            label: I18n.texts["settings.project_description"]
            Kit.MultiLineInput {
                objectName: "project-description"
                width: parent.width
                minimum_rows: 2
                maximum_rows: 8
                read_only: !view.section.can_edit
                enabled: view.section.can_edit
                text: view.section.description_text
                onEdited: view.section.description_text = text
            }
        }
        SettingsField {
            label: I18n.texts["settings.project_instructions"]
            Kit.MultiLineInput {
                objectName: "project-instructions"
                width: parent.width
                minimum_rows: 4
                maximum_rows: 20
                placeholder: view.section.instructions_placeholder
                read_only: !view.section.can_edit
                enabled: view.section.can_edit
                text: view.section.instructions_text
                onEdited: view.section.instructions_text = text
            }
        }
        Item {
            visible: view.section.can_edit
            width: parent.width
            height: save.implicitHeight
            Kit.Button {
                id: save
                objectName: "save-project"
                anchors.right: parent.right
                pill: true
                emphasised: true
                implicitHeight: 40 * view.s
                side_padding: 20 * view.s
                style: Kit.Theme.fonts.label
                text: I18n.texts["settings.save"]
                onClicked: view.section.save_general()
            }
        }
    }

    SettingsCard {
        objectName: "project-color"
        width: parent.width
        title: I18n.texts["settings.project_color"]

        Flow {
            width: parent.width
            spacing: 0.375 * view.rem
            Repeater {
                model: view.section.colors
                // The kit's colour button: chosen ignoring ASCII case, a colour that does not
                // read as one drawn transparent.
                delegate: ColorOption {
                    required property string modelData
                    readonly property bool chosen: selected
                    objectName: "project-color-" + modelData
                    color_text: modelData
                    current_text: view.section.chosen_color
                    mark_color: Kit.Theme.colors.foreground
                    enabled: view.section.can_edit
                    opacity: view.section.can_edit ? 1 : 0.5
                    onPicked: (text) => view.section.pick_color(text)
                }
            }
        }
    }

    SettingsCard {
        objectName: "project-access"
        width: parent.width
        title: I18n.texts["settings.project_access"]

        ToggleRow {
            width: parent.width
            label: I18n.texts["settings.project_public"]
            hint: I18n.texts["settings.project_public_hint"]
            switch_name: "project-public"
            enabled: view.section.can_edit
            checked: view.section.public_link
            onToggled: (on) => view.section.set_public_link(on)
        }
        ToggleRow {
            width: parent.width
            label: I18n.texts["settings.project_disable_tests"]
            hint: I18n.texts["settings.project_disable_tests_hint"]
            switch_name: "project-disable-tests"
            enabled: view.section.can_edit
            checked: view.section.disable_tests
            onToggled: (on) => view.section.set_disable_tests(on)
        }
    }

    SettingsCard {
        objectName: "project-danger"
        visible: view.section.can_delete
        width: parent.width
        title: I18n.texts["settings.project_danger"]
        hint: I18n.texts["settings.project_danger_hint"]
        border.color: Kit.Theme.with_opacity(Kit.Theme.colors["danger.background"], 0.4)

        Kit.Button {
            id: remove
            objectName: "delete-project"
            pill: true
            danger: true
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            text: I18n.texts["settings.project_delete"]
            onClicked: view.section.confirm_delete(remove)
        }
    }
}
