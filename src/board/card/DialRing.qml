pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card

// The open priority dial, 148 × scale across around `center` (window coordinates, mapped by the
// owner into this item's parent): 121 dots on an arc from the lower left clockwise over the top
// to the lower right, the first of them lit in the colour of the value's bucket, 11 value marks
// over them, a knob at the value, and in the middle the large badge over the bucket's name.
// Presses and moves go to the owner, which keeps the dial's state.
Item {
    id: dial
    objectName: "priority-dial-face"
    property point center
    property int value: 0
    property bool dragging: false
    signal pressed(point window_position)
    signal moved(point window_position)
    signal released(point window_position)

    readonly property real s: Kit.Theme.scale
    // The arc's radius, through the middle of the dots, the marks and the knob.
    readonly property real track: 59 * s
    readonly property color lit_color: PriorityDial.lit_color(value, Kit.Theme.dark, Kit.Theme.colors["muted.foreground"])
    readonly property color unlit_color: Kit.Theme.colors.border
    width: 148 * s
    height: 148 * s
    x: center.x - width / 2
    y: center.y - height / 2
    onValueChanged: dots.requestPaint()
    onLit_colorChanged: dots.requestPaint()
    onUnlit_colorChanged: dots.requestPaint()
    onSChanged: dots.requestPaint()

    Rectangle {
        objectName: "priority-dial-base"
        anchors.fill: parent
        radius: width / 2
        color: Kit.Theme.colors.background
        border.width: 1
        border.color: Kit.Theme.colors.border
    }
    // The dots and the marks in one canvas: 132 circles are one paint, not 132 items.
    Canvas {
        id: dots
        objectName: "priority-dial-dots"
        anchors.fill: parent
        readonly property color mark_on: Kit.Theme.with_opacity(Kit.Theme.colors.background, 0.75)
        readonly property color mark_off: Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.6)
        onMark_onChanged: requestPaint()
        onMark_offChanged: requestPaint()
        function circle(ctx, angle, diameter, color) {
            const c = dial.width / 2
            ctx.fillStyle = color
            ctx.beginPath()
            ctx.arc(c + Math.cos(angle) * dial.track, c + Math.sin(angle) * dial.track, diameter / 2, 0, 2 * Math.PI)
            ctx.fill()
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const start = 3 * Math.PI / 4
            const arc = 3 * Math.PI / 2
            const last = PriorityDial.dot_count - 1
            for (let j = 0; j <= last; ++j) {
                const lit = PriorityDial.dot_lit(j, dial.value)
                circle(ctx, start + j * arc / last, 9 * dial.s, lit ? dial.lit_color : dial.unlit_color)
            }
            for (let i = 0; i < PriorityDial.mark_count; ++i) {
                const on = PriorityDial.mark_on(i, dial.value)
                circle(ctx, start + i / 10 * arc, 3.2 * dial.s, on ? mark_on : mark_off)
            }
        }
    }
    Rectangle {
        id: knob
        objectName: "priority-dial-knob"
        readonly property real angle: PriorityDial.angle_of(dial.value)
        width: 17.1 * dial.s
        height: width
        radius: width / 2
        x: dial.width / 2 + Math.cos(angle) * dial.track - width / 2
        y: dial.height / 2 + Math.sin(angle) * dial.track - height / 2
        color: Kit.Theme.colors.background
        border.width: 3
        border.color: dial.lit_color
    }
    Column {
        anchors.centerIn: parent
        spacing: 4 * dial.s
        PriorityBadge {
            objectName: "priority-dial-badge"
            anchors.horizontalCenter: parent.horizontalCenter
            value: dial.value
            large: true
        }
        Text {
            objectName: "priority-dial-bucket"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: I18n.texts[PriorityDial.bucket_key(dial.value)] ?? ""
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.note
        }
    }
    MouseArea {
        objectName: "priority-dial-area"
        anchors.fill: parent
        preventStealing: true
        cursorShape: Qt.OpenHandCursor
        onPressed: (mouse) => dial.pressed(mapToItem(null, mouse.x, mouse.y))
        onPositionChanged: (mouse) => dial.moved(mapToItem(null, mouse.x, mouse.y))
        onReleased: (mouse) => dial.released(mapToItem(null, mouse.x, mouse.y))
    }
}
