import QtQuick
import Vuro.Kit as Kit

// A chip of the history (an added or removed person or attribute, the rollback point, an undo):
// a pill 20 high in the chip style, in its own colours or the default ones.
Rectangle {
    id: chip
    property string text
    property color text_color: Kit.Theme.colors["secondary.foreground"]
    property real max_width: 0  // 0: as wide as the text
    readonly property real s: Kit.Theme.scale

    implicitWidth: max_width > 0 ? Math.min(label.implicitWidth + 16 * s, max_width) : label.implicitWidth + 16 * s
    implicitHeight: 20 * s
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Kit.Theme.colors["secondary.background"]
    Kit.Label {
        id: label
        x: 8 * chip.s
        width: chip.width - 16 * chip.s
        anchors.verticalCenter: parent.verticalCenter
        text: chip.text
        style: Kit.Theme.fonts.chip
        color: chip.text_color
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
