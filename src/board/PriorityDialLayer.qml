import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The board's priority dial over the page: a press outside closes it; a press on it turns it,
// the release commits; the clear button sets no priority.
Item {
    id: layer
    required property BoardView view
    readonly property var dial: view.dial
    readonly property bool open: dial.task_id !== undefined
    readonly property real s: Kit.Theme.scale
    visible: open

    // The value under a window point: the arc runs clockwise from 3π/4 over 3π/2.
    function value_at(wx, wy) {
        let a = Math.atan2(wy - dial.y, wx - dial.x) - 3 * Math.PI / 4
        a = a % (2 * Math.PI)
        if (a < 0) a += 2 * Math.PI
        if (a > 3 * Math.PI / 2) a = a > 7 * Math.PI / 4 ? 0 : 3 * Math.PI / 2
        return Math.round(a / (3 * Math.PI / 2) * 10)
    }

    MouseArea {
        anchors.fill: parent
        onPressed: layer.view.close_dial()
    }
    Rectangle {
        id: face
        objectName: "priority-dial"
        readonly property point origin: layer.mapFromItem(null, (layer.dial.x || 0) - 74 * layer.s,
                                                          (layer.dial.y || 0) - 74 * layer.s)
        x: origin.x
        y: origin.y
        width: 148 * layer.s
        height: width
        radius: width / 2
        color: Kit.Theme.colors.background
        border.width: 1
        border.color: Kit.Theme.colors.border
        Repeater {
            model: 121
            delegate: Rectangle {
                required property int index
                readonly property real angle: 3 * Math.PI / 4 + index * (3 * Math.PI / 2) / 120
                readonly property int lit: Math.round(120 * (layer.dial.value || 0) / 10)
                x: 74 * layer.s + 59 * layer.s * Math.cos(angle) - 4.5 * layer.s
                y: 74 * layer.s + 59 * layer.s * Math.sin(angle) - 4.5 * layer.s
                width: 9 * layer.s
                height: width
                radius: width / 2
                color: (layer.dial.value || 0) >= 1 && index <= lit ? Kit.Theme.colors["primary.background"]
                                                                     : Kit.Theme.colors["muted.background"]
            }
        }
        Kit.Label {
            anchors.centerIn: parent
            text: layer.dial.value || 0
            font.pixelSize: 28 * layer.s
            font.weight: 600
        }
        MouseArea {
            anchors.fill: parent
            onPressed: (mouse) => {
                const p = mapToItem(null, mouse.x, mouse.y)
                layer.view.dial_press(layer.value_at(p.x, p.y))
            }
            onPositionChanged: (mouse) => {
                const p = mapToItem(null, mouse.x, mouse.y)
                layer.view.dial_move(layer.value_at(p.x, p.y))
            }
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
