pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// One box shadow in the theme's card shadow colour under a rectangle of the parent's size, without
// effects: `steps` rounded rectangles from half the blur outside the spread edge to half the blur
// inside it, each with a share of the alpha, so the stack is dark under the surface and fades
// across the blur.
// Offsets, blur and spread are in pixels; the caller scales them.
Item {
    id: shadow
    property real dx: 0
    property real dy: 0
    property real blur: 0
    property real spread: 0
    property real alpha: 0.1
    property real radius: 0
    property int steps: 4
    anchors.fill: parent

    Repeater {
        model: shadow.steps
        delegate: Rectangle {
            id: ring
            required property int index
            readonly property real extent: shadow.spread + shadow.blur / 2
                                           - (shadow.steps > 1 ? shadow.blur * ring.index / (shadow.steps - 1) : shadow.blur / 2)
            x: shadow.dx - ring.extent
            y: shadow.dy - ring.extent
            width: Math.max(0, shadow.width + 2 * ring.extent)
            height: Math.max(0, shadow.height + 2 * ring.extent)
            radius: Math.max(0, shadow.radius + ring.extent)
            color: Kit.Theme.with_opacity(Kit.Theme.colors["card.shadow"], shadow.alpha / shadow.steps)
        }
    }
}
