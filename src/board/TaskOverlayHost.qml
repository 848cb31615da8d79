pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card
import Vuro.Task

// The task shown over the board: a scrim and the task panel sliding in from the right. The
// panel's left edge resizes it (towards the rail it turns full width); a click on the scrim
// closes it, except the click that ends a resize.
Item {
    id: host
    required property BoardView view
    readonly property var overlay: view.overlay.state
    readonly property bool open: overlay.task_id !== undefined
    readonly property bool closing: overlay.closing || false
    readonly property real s: Kit.Theme.scale
    objectName: "task-overlay"
    visible: open

    Rectangle {
        objectName: "task-scrim"
        anchors.fill: parent
        color: Kit.Theme.with_opacity(Kit.Theme.colors["overlay.scrim"], host.overlay.scrim || 0)
        // Takes the press, so nothing under the scrim sees it.
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!host.closing) host.view.overlay.scrim_clicked()
            }
        }
    }

    Item {
        id: frame
        objectName: "task-overlay-panel"
        x: host.overlay.x || 0
        width: host.overlay.width || 0
        height: parent.height

        // The extra-large shadow: two black shadows at 0.1, in pixels at every scale.
        SoftShadow {
            dy: 20
            blur: 25
            spread: -5
        }
        SoftShadow {
            dy: 8
            blur: 10
            spread: -6
        }
        Rectangle {
            anchors.fill: parent
            color: Kit.Theme.colors.background
        }
        // A new panel gets a new view: nothing of the previous task's view stays.
        Repeater {
            id: panel_view
            model: host.view.overlay.panels
            // The new panel takes the keyboard.
            onItemAdded: (index, item) => item.forceActiveFocus()
            delegate: TaskPanelView {
                width: frame.width
                height: frame.height
            }
        }

        // The edge: it straddles the panel's left edge; dragging it resizes the panel.
        Item {
            objectName: "task-edge"
            visible: !host.closing
            x: -8 * host.s
            width: 16 * host.s
            height: parent.height
            MouseArea {
                id: edge_drag
                anchors.fill: parent
                cursorShape: Qt.SplitHCursor
                preventStealing: true
                onPressed: host.view.overlay.edge_press()
                onPositionChanged: (mouse) => {
                    if (pressed) host.view.overlay.edge_move(mapToItem(null, mouse.x, mouse.y).x)
                }
                onReleased: host.view.overlay.edge_release()
                onCanceled: host.view.overlay.edge_release()
            }
            ResizeGrip {
                grip_id: "task-edge-grip"
                active: host.overlay.resizing || false
            }
        }
    }
}
