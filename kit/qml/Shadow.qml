pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit

// The soft shadow of a raised surface (a popover, a floating panel): a few widening, fading
// outlines in the theme's shadow colour, a little lower than the surface. It takes its parent's
// size; place it before the surface and give it the surface's corner radius.
//
//   Kit.Shadow { anchors.fill: panel; radius: panel.radius }
Item {
    id: shadow
    property real radius: Theme.radius
    property int rings: 3

    Repeater {
        model: shadow.rings
        delegate: Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 2 * Theme.scale
            x: -spread
            y: -spread + 2 * Theme.scale
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: "transparent"
            border.width: spread
            border.color: Theme.with_opacity(Theme.colors.shadow, 1 / (index + 1))
        }
    }
}
