import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A pill in the program's green accent at 14 %: a dot in the full accent, then the text. The
// updating page and the update window show their news in it.
Rectangle {
    id: badge
    property alias text: label.text
    readonly property color accent: Appearance.green
    readonly property real rem: Kit.Theme.text_size
    width: row.implicitWidth + rem * 1.5
    height: row.implicitHeight + rem * 0.5
    radius: height / 2
    color: Kit.Theme.with_opacity(accent, 0.14)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: badge.rem * 0.5
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8 * Kit.Theme.scale; height: width; radius: width / 2
            color: badge.accent
        }
        Kit.Label { id: label; objectName: badge.objectName + "-text"; style: Kit.Theme.fonts.small; wrapMode: Text.NoWrap }
    }
}
