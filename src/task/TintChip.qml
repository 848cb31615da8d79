import QtQuick
import Vuro.Kit as Kit

// A small rounded chip in a colour: the colour at 0.12 alpha behind, the text in the foreground
// colour laid over the chip colour; an optional icon before the label.
Rectangle {
    id: chip
    property string icon
    property string label
    property color tint
    readonly property real s: Kit.Theme.scale
    readonly property color text_color: Qt.tint(tint, Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.25))
    implicitWidth: content.implicitWidth + 14 * s
    implicitHeight: 20 * s
    radius: height / 2
    color: Kit.Theme.with_opacity(tint, 0.12)
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 0.25 * Kit.Theme.text_size
        Kit.Icon {
            visible: chip.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? 12 * chip.s : 0
            height: 12 * chip.s
            name: chip.icon
            color: chip.text_color
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: chip.text_color
            font: Kit.Theme.fonts.chip_medium
        }
    }
}
