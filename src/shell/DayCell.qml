import QtQuick
import Vuro.Kit as Kit

// One day of the week strip: the day's short name (or "Today"), a bar growing with the count,
// and the count ("—" for none).
Rectangle {
    id: cell
    required property string date
    required property string label
    required property int count
    required property string state_name
    required property int bar
    signal picked(string date)
    readonly property real s: Kit.Theme.scale
    readonly property color accent: Kit.Theme.colors["primary.background"]
    readonly property color ink: state_name === "selected" ? Kit.Theme.colors["primary.foreground"]
                               : state_name === "today" ? accent : Kit.Theme.colors["muted.foreground"]

    objectName: "day-" + date
    height: 60 * s
    radius: 10 * s
    border.width: 1
    border.color: state_name === "selected" ? accent : state_name === "today" ? Kit.Theme.with_opacity(accent, 0.55) : "transparent"
    color: state_name === "selected" ? accent : state_name === "today" ? Kit.Theme.with_opacity(accent, 0.09) : Kit.Theme.colors["muted.background"]

    Column {
        anchors.centerIn: parent
        spacing: 3 * cell.s
        Text {
            textFormat: Text.PlainText
            // A long name ("Сегодня") shrinks a little to fit its cell, then elides.
            objectName: "day-label"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, cell.width - 6 * cell.s)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9 * cell.s
            text: cell.label
            color: cell.ink
            font.pixelSize: 10.5 * cell.s
            font.weight: Font.DemiBold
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
                color: cell.state_name !== "other" ? cell.ink
                     : cell.count >= 1 ? Kit.Theme.with_opacity(cell.accent, 0.4) : Kit.Theme.colors.border
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: cell.count >= 1 ? cell.count : "\u2014"
            color: cell.ink
            font.family: "JetBrains Mono"
            font.pixelSize: 11 * cell.s
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.picked(cell.date)
    }
}
