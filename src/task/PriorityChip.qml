import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The priority chip: the badge (or "Priority" while there is none); a click opens the dial
// where the chip was clicked, Enter or Space at the chip's bottom-left corner. A reader sees the
// badge alone, as it is, and nothing reacts.
Kit.SmallButton {
    id: chip
    required property TaskPanel panel
    objectName: "task-priority-chip"
    visible: panel.can_priority || panel.priority > 0
    enabled: panel.can_priority
    opacity: 1
    small: true
    style: Kit.Theme.fonts.detail_medium
    text: panel.priority > 0 ? "" : I18n.texts["task.priority"]
    text_color: Kit.Theme.colors["muted.foreground"]
    tooltip: I18n.texts["task.priority"]
    PriorityBadge {
        visible: chip.panel.priority > 0
        value: chip.panel.priority
    }
    onClicked: chip.panel.open_dial(click_point, Qt.size(Window.width, Window.height))
}
