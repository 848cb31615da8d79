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
    visible: panel.can_assign && (panel.agent_candidates.count + panel.people_candidates.count) > 0
    implicitWidth: popover.implicitWidth
    implicitHeight: popover.implicitHeight

    Kit.Popover {
        id: popover
        popover_id: "add-assignee-menu"
        content: Component { AddAssigneeMenu {} }
        Kit.SmallButton {
            objectName: "add-assignee"
            small: true
            icon: "plus"
            text: adder.label
            tooltip: adder.label.length > 0 ? "" : I18n.texts["task.assign"]
        }
    }
    // The popover makes the menu in its own file, so the menu gets the panel and the popover from here.
    Binding {
        when: popover.panel !== null
        target: popover.panel
        property: "panel"
        value: adder.panel
    }
    Binding {
        when: popover.panel !== null
        target: popover.panel
        property: "popover"
        value: popover
    }
}
