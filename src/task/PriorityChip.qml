pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The priority chip. For those who may change the priority, a button holding the badge (or
// "Priority" while there is none): a click opens the dial where the chip was clicked, Enter or
// Space at the chip's bottom-left corner. For the others the badge alone, as a plain element
// that nothing reacts to, and nothing at all while the task has no priority. Only the one that
// applies is made.
Row {
    id: chip
    required property TaskPanel panel

    Repeater {
        model: chip.panel.can_priority ? 1 : 0
        Kit.SmallButton {
            id: control
            objectName: "task-priority-chip"
            small: true
            style: Kit.Theme.fonts.detail_medium
            text: chip.panel.priority > 0 ? "" : I18n.texts["task.priority"]
            text_color: Kit.Theme.colors["muted.foreground"]
            tooltip: I18n.texts["task.priority"]
            PriorityBadge {
                visible: chip.panel.priority > 0
                value: chip.panel.priority
            }
            onClicked: chip.panel.open_dial(control.click_point, Qt.size(Window.width, Window.height))
        }
    }
    Repeater {
        model: !chip.panel.can_priority && chip.panel.priority > 0 ? 1 : 0
        Item {
            implicitWidth: plain_badge.implicitWidth
            implicitHeight: plain_badge.implicitHeight
            PriorityBadge {
                id: plain_badge
                anchors.fill: parent
                value: chip.panel.priority
            }
        }
    }
}
