import QtQuick
import Vuro.Kit as Kit
import Vuro.Card
import Vuro.Task

// The task's dates: a button opening the schedule field for those who may change them, else
// plain text (red when overdue). The panel works the overdue mark out again at local midnight.
Item {
    id: dates
    required property TaskPanel panel
    property bool stretched: false
    readonly property real s: Kit.Theme.scale
    implicitWidth: dates.panel.can_dates ? popover.implicitWidth : plain.implicitWidth
    implicitHeight: dates.panel.can_dates ? popover.implicitHeight : plain.implicitHeight

    Kit.Popover {
        id: popover
        visible: dates.panel.can_dates
        width: dates.stretched ? dates.width : implicitWidth
        popover_id: "task-schedule-popover"
        content: Component { SchedulePopoverContent {} }
        // 24 px high; the whole cell wide in the stretched form.
        Kit.SmallButton {
            objectName: "task-schedule"
            small: true
            height: 24 * dates.s
            width: dates.stretched ? popover.width : implicitWidth
            icon: "calendar"
            text: dates.panel.dates_text
            text_color: dates.panel.overdue ? Kit.Theme.colors["danger.background"]
                        : dates.panel.has_dates ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
            base_color: dates.panel.overdue ? Kit.Theme.with_opacity(Kit.Theme.colors["danger.background"], 0.1)
                                            : "transparent"
        }
    }
    // The popover makes its content in a file of its own, which gets the panel from here.
    Binding {
        when: popover.panel !== null
        target: popover.panel
        property: "panel"
        value: dates.panel
    }
    Text {
        id: plain
        objectName: "task-dates-text"
        textFormat: Text.PlainText
        visible: !dates.panel.can_dates
        text: dates.panel.dates_text
        color: dates.panel.overdue ? Kit.Theme.colors["danger.background"] : Kit.Theme.colors.foreground
        font: Kit.Theme.fonts.detail
    }
}
