pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The panel's header: status, the task's id (copied on click), then the agents of the task,
// full width, copy link, delete and close.
Rectangle {
    id: header
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "task-header"
    height: 52 * s
    color: Kit.Theme.colors.background
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Kit.Theme.colors.border }

    Row {
        x: header.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.25 * header.rem
        StatusPicker {
            objectName: "task-status"
            panel: header.panel
            anchors.verticalCenter: parent.verticalCenter
        }
        Kit.SmallButton {
            objectName: "task-id"
            visible: header.panel.has_task
            small: true
            tooltip: I18n.texts["task.copy_id"]
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.panel.copy_id()
            Text {
                textFormat: Text.PlainText
                text: header.panel.short_id
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.mono_small_bold
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 0.5 * header.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.25 * header.rem
        // The agents strip: the first four agents of the task, active ones first, each as its
        // chip with the agent's card on hover.
        Row {
            objectName: "task-agents"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.25 * header.rem
            Repeater {
                model: header.panel.header_agents
                TaskAgentItem { panel: header.panel }
            }
            Text {
                objectName: "task-agents-more"
                textFormat: Text.PlainText
                visible: header.panel.agents_overflow > 0
                anchors.verticalCenter: parent.verticalCenter
                text: "+" + header.panel.agents_overflow
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.mono_small
            }
        }
        Kit.SmallButton {
            objectName: "task-full"
            small: true
            icon: header.panel.full_width ? "minimize-2" : "maximize-2"
            tooltip: header.panel.full_width ? I18n.texts["task.exit_full"] : I18n.texts["task.full"]
            onClicked: header.panel.toggle_full_width()
        }
        Kit.SmallButton {
            objectName: "task-link"
            visible: header.panel.has_task
            small: true
            icon: "link-2"
            tooltip: I18n.texts["task.copy_link"]
            onClicked: header.panel.copy_link()
        }
        Kit.SmallButton {
            objectName: "task-delete"
            visible: header.panel.can_delete
            small: true
            icon: "trash"
            tooltip: I18n.texts["task.delete"] + " · Del"
            onClicked: header.panel.confirm_delete(header)
        }
        Kit.SmallButton {
            objectName: "task-close"
            small: true
            icon: "close"
            onClicked: header.panel.close()
        }
    }
}
