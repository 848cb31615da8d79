pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The add button's menu: the members not assigned yet, agents first; choosing one closes it.
Column {
    id: menu
    // The panel and the popover that shows the menu; null until the owner hands them over.
    property TaskPanel panel: null
    property Kit.Popover popover: null
    readonly property real s: Kit.Theme.scale
    padding: 6 * s
    spacing: 2 * s
    Text {
        textFormat: Text.PlainText
        visible: menu.panel !== null && menu.panel.agent_candidates.count > 0
        text: I18n.texts["task.agents"] + " · " + I18n.texts["task.agents_hint"]
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.hint
    }
    Repeater {
        model: menu.panel ? menu.panel.agent_candidates : null
        AssigneeMenuRow {
            panel: menu.panel
            onPicked: menu.popover.dismiss()
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: menu.panel !== null && menu.panel.people_candidates.count > 0
        text: I18n.texts["task.people"]
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.hint
    }
    Repeater {
        model: menu.panel ? menu.panel.people_candidates : null
        AssigneeMenuRow {
            panel: menu.panel
            onPicked: menu.popover.dismiss()
        }
    }
}
