pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The schedule field in the dates popover: start and end boxes, the calendar, the time, the
// presets and the footer with "Clear dates" and the day count.
Column {
    id: view
    required property ScheduleField field
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    width: 280 * s
    padding: 0.75 * rem
    spacing: 0.75 * rem
    // The children's width: the column's less its padding on both sides.
    readonly property real inner: width - leftPadding - rightPadding

    component SideBox: Rectangle {
        id: box
        required property int side
        readonly property bool editing: view.field.side === side
        readonly property bool has_date: side === 0 ? view.field.has_start : view.field.has_end
        objectName: side === 0 ? "schedule-start" : "schedule-end"
        width: (view.inner - 0.375 * view.rem) / 2
        height: box_column.implicitHeight + view.rem
        radius: 10 * view.s
        border.width: editing ? 2 : 1
        border.color: editing ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors.border
        color: editing ? Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.12)
               : has_date ? Kit.Theme.colors["muted.background"] : "transparent"
        MouseArea { anchors.fill: parent; onClicked: view.field.select_side(box.side) }
        Column {
            id: box_column
            x: 0.5 * view.rem
            y: 0.5 * view.rem
            spacing: 0.125 * view.rem
            Text {
                textFormat: Text.PlainText
                text: box.side === 0 ? I18n.texts["task.start"] : I18n.texts["task.end"]
                color: box.editing ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.overline
            }
            Text {
                textFormat: Text.PlainText
                text: box.has_date ? (box.side === 0 ? view.field.start_text : view.field.end_text)
                                   : "+ " + I18n.texts["task.schedule_set"]
                color: box.has_date ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                font: box.has_date ? Kit.Theme.fonts.row_title_strong : Kit.Theme.fonts.caption
            }
        }
        Kit.SmallButton {
            objectName: box.objectName + "-clear"
            visible: box.has_date
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4 * view.s
            icon: "x"
            tooltip: I18n.fill(I18n.texts["task.schedule_clear_side"],
                               {"side": box.side === 0 ? I18n.texts["task.start"] : I18n.texts["task.end"]})
            onClicked: view.field.clear_side(box.side)
        }
    }

    Row {
        spacing: 0.375 * view.rem
        SideBox { side: 0 }
        SideBox { side: 1 }
    }
    Kit.DatePicker {
        objectName: "calendar"
        model: view.field.calendar
        width: view.inner
    }
    Row {
        spacing: 0.5 * view.rem
        Text {
            textFormat: Text.PlainText
            width: view.inner - 70 * view.s - 0.5 * view.rem
            anchors.verticalCenter: parent.verticalCenter
            text: view.field.side === 0 ? I18n.texts["task.start_time"] : I18n.texts["task.end_time"]
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.detail
        }
        Kit.TextInput {
            id: time_input
            objectName: "schedule-time"
            width: 70 * view.s
            enabled: view.field.side_has_date
            placeholder: I18n.texts["task.time_placeholder"]
            text: view.field.time_text
            onAccepted: view.field.commit_time(text)
            onActiveFocusChanged: if (!activeFocus) view.field.commit_time(text)
            Connections {
                target: view.field
                function onChanged() { time_input.text = view.field.time_text }
            }
        }
    }
    Flow {
        width: view.inner
        spacing: 0.375 * view.rem
        Repeater {
            model: view.field.presets
            Kit.SmallButton {
                required property string label
                required property int index
                objectName: "schedule-shortcut-" + index
                text: label
                base_color: Kit.Theme.colors["secondary.background"]
                onClicked: view.field.pick_preset(index)
            }
        }
    }
    Item {
        width: view.inner
        height: footer.implicitHeight + 0.375 * view.rem
        visible: view.field.has_any_date
        Rectangle { width: parent.width; height: 1; color: Kit.Theme.colors.border }
        Row {
            id: footer
            y: 0.375 * view.rem + 1
            width: parent.width
            spacing: 0.5 * view.rem
            Kit.SmallButton {
                objectName: "schedule-clear"
                text: I18n.texts["task.schedule_clear"]
                base_color: Kit.Theme.colors["secondary.background"]
                onClicked: view.field.clear_all()
            }
            Text {
                textFormat: Text.PlainText
                visible: view.field.day_count_text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: view.field.day_count_text
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.meta
            }
        }
    }
}
