import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// A project's name after a small square of its colour, at most 160 wide: a longer name is cut
// with an ellipsis.
Row {
    id: chip
    property string name
    property string color_text
    readonly property real s: Kit.Theme.scale
    readonly property real max_width: 160 * s
    spacing: 0.375 * Kit.Theme.text_size
    Rectangle {
        id: square
        anchors.verticalCenter: parent.verticalCenter
        width: 8 * chip.s
        height: width
        radius: 2 * chip.s
        color: ProjectBadgeStyle.chip_color(chip.color_text)
    }
    Text {
        textFormat: Text.PlainText
        width: Math.min(implicitWidth, chip.max_width - square.width - chip.spacing)
        elide: Text.ElideRight
        text: chip.name
        font: Kit.Theme.fonts.meta
        color: Kit.Theme.colors["muted.foreground"]
    }
}
