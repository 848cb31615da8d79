import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// One day of the week strip: the day's short name (or "Today"), a bar growing with the count,
// and the count ("—" for none).
Rectangle {
    id: cell
    required property string date
    required property string label
    required property int count
    required property int day_state
    required property int bar
    signal picked(string date)
    readonly property real s: Kit.Theme.scale
    readonly property color accent: Kit.Theme.colors["primary.background"]
    readonly property color ink: day_state === Dashboard.DaySelected ? Kit.Theme.colors["primary.foreground"]
                               : day_state === Dashboard.DayToday ? accent : Kit.Theme.colors["muted.foreground"]

    objectName: "day-" + date
    height: 60 * s
    radius: 10 * s
    border.width: 1
    border.color: day_state === Dashboard.DaySelected ? accent : day_state === Dashboard.DayToday ? Kit.Theme.with_opacity(accent, 0.55) : "transparent"
    color: day_state === Dashboard.DaySelected ? accent : day_state === Dashboard.DayToday ? Kit.Theme.with_opacity(accent, 0.09) : Kit.Theme.colors["muted.background"]

    Column {
        anchors.centerIn: parent
        spacing: 3 * cell.s
        Text {
            textFormat: Text.PlainText
            // A name longer than its cell ("Сегодня" in a narrow strip) elides at its size.
            objectName: "day-label"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, cell.width - 6 * cell.s)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: cell.label
            color: cell.ink
            font: Kit.Theme.fonts.weekday
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 10 * cell.s
            height: 18 * cell.s
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: cell.bar * cell.s
                radius: 3 * cell.s
                color: cell.day_state !== Dashboard.DayOther ? cell.ink
                     : cell.count >= 1 ? Kit.Theme.with_opacity(cell.accent, 0.4) : Kit.Theme.colors.border
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: cell.count >= 1 ? cell.count : "\u2014"
            color: cell.ink
            font: Kit.Theme.fonts.mono_small
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.picked(cell.date)
    }
}
