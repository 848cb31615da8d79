import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// A priority as a pill: four bars (as many lit as the priority's bucket) and the number, in the
// bucket's colours. Large inside the dial, small on cards, rows and the panel.
Rectangle {
    id: badge
    property int value: 0
    property bool large: false
    readonly property real s: Kit.Theme.scale
    readonly property real h: (large ? 30 : 20) * s
    readonly property real bar_width: (large ? 3.2 : 2.4) * s
    readonly property color foreground: PriorityDial.foreground(value, Kit.Theme.dark)
    readonly property int lit: PriorityDial.bucket(value)

    implicitWidth: 0.32 * h + glyph.width + 0.2 * h + number.implicitWidth + 0.38 * h
    implicitHeight: h
    radius: h / 2
    color: PriorityDial.background(value, Kit.Theme.dark)

    PriorityBars {
        id: glyph
        objectName: "priority-bars"
        x: 0.32 * badge.h
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        lit: badge.lit
        color: badge.foreground
        bar_width: badge.bar_width
        bar_radius: 1 * badge.s
    }
    Text {
        id: number
        objectName: "priority-number"
        textFormat: Text.PlainText
        x: glyph.x + glyph.width + 0.2 * badge.h
        anchors.verticalCenter: parent.verticalCenter
        text: String(badge.value)
        color: badge.foreground
        font: badge.large ? Kit.Theme.fonts.mono_figure : Kit.Theme.fonts.mono_small_strong
    }
}
