pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The project notifications section: a placeholder until the record arrives, the error text when
// it could not be loaded, else the card of this project's event boxes.
Column {
    id: view
    required property ProjectNotificationsSection section
    readonly property real rem: Kit.Theme.text_size
    readonly property real s: Kit.Theme.scale

    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    Kit.Skeleton {
        objectName: "project-events-loading"
        visible: !view.section.load_state.ready && !view.section.load_state.failed
        width: parent.width
        height: 280 * view.s
        radius: 14 * view.s
    }

    Kit.Label {
        objectName: "project-events-error"
        visible: view.section.load_state.failed
        width: parent.width
        text: I18n.texts["common.error"]
        textFormat: Text.PlainText
    }

    SettingsCard {
        objectName: "project-events"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["settings.project_events"]
        hint: I18n.texts["settings.project_events_hint"]

        Kit.Label {
            objectName: "project-events-status"
            width: parent.width
            text: view.section.customized ? I18n.texts["settings.project_events_customized"]
                                          : I18n.texts["settings.project_events_inherited"]
            style: Kit.Theme.fonts.caption
            muted: true
        }

        Column {
            width: parent.width
            spacing: 0.625 * view.rem
            Repeater {
                model: view.section.rows
                Kit.CheckBox {
                    // The roles through `model`: the box has a `checked` of its own.
                    required property var model
                    objectName: "project-event-" + model.event_id
                    text: I18n.texts["settings.events." + model.event_id]
                    checked: model.checked
                    // The list the box was drawn with, as the click found it.
                    onToggled: (value) => view.section.toggle_event(view.section.events, model.event_id, value)
                }
            }
        }

        Item {
            visible: view.section.customized
            width: parent.width
            height: reset_button.implicitHeight
            Kit.Button {
                id: reset_button
                objectName: "project-events-reset"
                icon: "rotate-ccw"
                text: I18n.texts["settings.project_events_reset"]
                onClicked: view.section.reset()
            }
        }
    }
}
