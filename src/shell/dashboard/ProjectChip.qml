import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// A project's name after a small square of its colour.
Row {
    id: chip
    property string name
    property string color_text
    readonly property real s: Kit.Theme.scale
    spacing: 0.375 * Kit.Theme.text_size
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 8 * chip.s
        height: width
        radius: 2 * chip.s
        color: ProjectBadgeStyle.chip_color(chip.color_text)
    }
    Text {
        textFormat: Text.PlainText
        width: Math.min(implicitWidth, 150 * chip.s)
        elide: Text.ElideRight
        text: chip.name
        font: Kit.Theme.fonts.meta
        color: Kit.Theme.colors["muted.foreground"]
    }
}
