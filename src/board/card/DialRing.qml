import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// The open priority dial, 148 × scale square around `center` (window coordinates, mapped by the
// owner into this item's parent): 120 ticks from the lower left clockwise to the lower right,
// round(12 × value) of them lit, a knob at the value and the large badge in the middle. Presses
// and moves go to the owner, which keeps the dial's state.
Item {
    id: dial
    objectName: "priority-dial"
    property point center
    property int value: 0
    property bool dragging: false
    signal pressed(point window_position)
    signal moved(point window_position)
    signal released()

    readonly property real s: Kit.Theme.scale
    readonly property real radius: 74 * s
    width: 148 * s
    height: 148 * s
    x: center.x - width / 2
    y: center.y - height / 2
    onValueChanged: ticks.requestPaint()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Kit.Theme.colors["popover.background"]
        border.width: 1
        border.color: Kit.Theme.colors.border
    }
    Canvas {
        id: ticks
        objectName: "priority-dial-ticks"
        anchors.fill: parent
        readonly property color lit_color: PriorityDial.background(9, Kit.Theme.dark)
        readonly property color dim_color: Kit.Theme.colors.border
        onLit_colorChanged: requestPaint()
        onDim_colorChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const c = width / 2
            const lit = PriorityDial.lit_ticks(dial.value)
            const n = PriorityDial.tick_count
            ctx.lineWidth = 2 * dial.s
            for (let i = 0; i < n; ++i) {
                const a = 3 * Math.PI / 4 + (i + 0.5) / n * 3 * Math.PI / 2
                const outer = dial.radius - 6 * dial.s
                const inner = outer - 8 * dial.s
                ctx.strokeStyle = i < lit ? lit_color : dim_color
                ctx.beginPath()
                ctx.moveTo(c + Math.cos(a) * inner, c + Math.sin(a) * inner)
                ctx.lineTo(c + Math.cos(a) * outer, c + Math.sin(a) * outer)
                ctx.stroke()
            }
        }
    }
    Rectangle {
        id: knob
        objectName: "priority-dial-knob"
        readonly property real angle: PriorityDial.angle_of(dial.value)
        readonly property real track: dial.radius - 10 * dial.s
        width: 12 * dial.s
        height: width
        radius: width / 2
        x: dial.width / 2 + Math.cos(angle) * track - width / 2
        y: dial.height / 2 + Math.sin(angle) * track - height / 2
        color: Kit.Theme.colors.foreground
        border.width: 2 * dial.s
        border.color: Kit.Theme.colors["popover.background"]
    }
    PriorityBadge {
        objectName: "priority-dial-badge"
        anchors.centerIn: parent
        value: dial.value
        large: true
    }
    MouseArea {
        objectName: "priority-dial-area"
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => dial.pressed(mapToItem(null, mouse.x, mouse.y))
        onPositionChanged: (mouse) => dial.moved(mapToItem(null, mouse.x, mouse.y))
        onReleased: dial.released()
    }
}
