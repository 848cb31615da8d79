import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The add button of the assignees: a menu of the members not assigned yet, agents first.
Item {
    id: adder
    required property TaskPanel panel
    property string label
    readonly property real s: Kit.Theme.scale
    function dismiss() { popover.dismiss() }
    visible: panel.can_assign && (panel.agent_candidates.length + panel.people_candidates.length) > 0
    implicitWidth: popover.implicitWidth
    implicitHeight: popover.implicitHeight

    Kit.Popover {
        id: popover
        popover_id: "add-assignee-menu"
        // The popover's content is made by the kit's popover, outside this file: it reads this file's ids.
        // qmllint disable unqualified
        content: Component {
            Column {
                padding: 6 * adder.s
                spacing: 2 * adder.s
                Text {
                    textFormat: Text.PlainText
                    visible: adder.panel.agent_candidates.length > 0
                    text: I18n.texts["task.agents"] + " · " + I18n.texts["task.agents_hint"]
                    color: Kit.Theme.colors["muted.foreground"]
                    font.pixelSize: 11.5 * adder.s
                }
                Repeater {
                    model: adder.panel.agent_candidates
                    AssigneeMenuRow {
                        panel: adder.panel
                        onPicked: adder.dismiss()
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: adder.panel.people_candidates.length > 0
                    text: I18n.texts["task.people"]
                    color: Kit.Theme.colors["muted.foreground"]
                    font.pixelSize: 11.5 * adder.s
                }
                Repeater {
                    model: adder.panel.people_candidates
                    AssigneeMenuRow {
                        panel: adder.panel
                        onPicked: adder.dismiss()
                    }
                }
            }
        }
        // qmllint enable unqualified
        SmallButton {
            objectName: "add-assignee"
            small: true
            icon: "plus"
            text: adder.label
            tooltip: adder.label.length > 0 ? "" : I18n.texts["task.assign"]
        }
    }
}
