pragma ComponentBehavior: Bound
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

    Row {
        id: glyph
        objectName: "priority-bars"
        x: 0.32 * badge.h
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.52 * badge.bar_width
        Repeater {
            model: 4
            Rectangle {
                required property int index
                objectName: "priority-bar-" + index
                readonly property bool lit: index < badge.lit
                anchors.bottom: parent.bottom
                width: badge.bar_width
                height: (index + 1) * 0.25 * 4.8 * badge.bar_width
                radius: 1 * badge.s
                color: lit ? badge.foreground : Kit.Theme.with_opacity(badge.foreground, 0.28)
            }
        }
        height: 4.8 * badge.bar_width
    }
    Text {
        id: number
        objectName: "priority-number"
        x: glyph.x + glyph.width + 0.2 * badge.h
        anchors.verticalCenter: parent.verticalCenter
        text: String(badge.value)
        color: badge.foreground
        font.family: Kit.Theme.mono_family
        font.weight: Font.DemiBold
        font.pixelSize: (badge.large ? 16 : 11) * badge.s
    }
}
