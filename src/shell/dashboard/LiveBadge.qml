import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The green counter pill of agents at work: a dot and a text.
Rectangle {
    id: badge
    property string text
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    implicitWidth: row.implicitWidth + rem
    implicitHeight: 22 * s
    radius: 6 * s
    color: Kit.Theme.with_opacity(Appearance.green, 0.14)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0.375 * badge.rem
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6 * badge.s
            height: width
            radius: width / 2
            color: Appearance.green
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            color: Appearance.green
            font: Kit.Theme.fonts.mono_badge
        }
    }
}
