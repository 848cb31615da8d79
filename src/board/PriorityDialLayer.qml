import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card

// The board's priority dial over the page: a press outside closes it; a press on it turns it
// and the release commits; the clear button removes the priority.
Item {
    id: layer
    required property BoardView view
    readonly property var dial: view.dial
    readonly property bool open: dial.task_id !== undefined
    readonly property real s: Kit.Theme.scale
    visible: open
    // Each opening fades the dial in ("priority-dial-in"); at once in low-vision mode.
    onOpenChanged: if (open) entrance.restart()

    MouseArea {
        objectName: "priority-dial-outside"
        anchors.fill: parent
        onPressed: layer.view.close_dial()
    }
    Item {
        id: holder
        objectName: "priority-dial"
        readonly property point centre: layer.mapFromItem(null, layer.dial.x || 0, layer.dial.y || 0)
        x: centre.x - 74 * layer.s
        y: centre.y - 74 * layer.s
        width: 148 * layer.s
        height: width
        NumberAnimation {
            id: entrance
            objectName: "priority-dial-in"
            target: holder
            property: "opacity"
            from: 0
            to: 1
            duration: Kit.Theme.animation_ms === 0 ? 1 : 220
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.05, 0.7, 0.1, 1.0, 1, 1]
        }
        DialRing {
            center: Qt.point(74 * layer.s, 74 * layer.s)
            value: layer.dial.value || 0
            dragging: layer.dial.dragging || false
            onPressed: (p) => layer.view.dial_press(p.x, p.y)
            onMoved: (p) => layer.view.dial_move(p.x, p.y)
            onReleased: layer.view.dial_release()
        }
        Rectangle {
            objectName: "priority-clear-area"
            visible: (layer.dial.committed || 0) > 0
            width: 32 * layer.s
            height: width
            radius: width / 2
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6 * layer.s
            color: clear_hover.hovered ? (Kit.Theme.dark ? "#4D2422" : "#8F1F12") : Kit.Theme.colors.background
            HoverHandler { id: clear_hover; cursorShape: Qt.PointingHandCursor }
            Kit.Icon {
                objectName: "priority-clear"
                anchors.centerIn: parent
                width: 14 * layer.s
                height: width
                name: "trash"
                color: clear_hover.hovered ? (Kit.Theme.dark ? "#FFDAD4" : "#FDEAEA") : Kit.Theme.colors["muted.foreground"]
            }
            TapHandler { onTapped: layer.view.dial_commit(0) }
        }
    }
}
