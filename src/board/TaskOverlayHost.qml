import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The task shown over the board: a scrim and a panel sliding in from the right. Until the task
// panel is wired in, the panel is a stand-in that names the task and can be closed.
Item {
    id: host
    required property BoardView view
    readonly property var overlay: view.overlay
    readonly property bool open: overlay.task_id !== undefined
    readonly property real s: Kit.Theme.scale
    objectName: "task-overlay"
    visible: open

    Rectangle {
        objectName: "task-scrim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, host.overlay.scrim || 0)
        // Takes the press, so nothing under the scrim sees it.
        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (!(host.overlay.closing || false)) host.view.close_overlay()
            }
        }
    }
    Rectangle {
        objectName: "task-panel"
        x: host.overlay.x || 0
        width: host.overlay.width || 0
        height: parent.height
        color: Kit.Theme.colors.background
        border.width: 1
        border.color: Kit.Theme.colors.border
        Column {
            x: 24 * host.s
            y: 24 * host.s
            spacing: 12 * host.s
            Kit.Label {
                objectName: "task-panel-task"
                text: host.overlay.task_id || ""
                style: Kit.Theme.fonts.heading
            }
            Kit.Button {
                objectName: "task-close"
                text: I18n.texts["common.close"]
                onClicked: host.view.close_overlay()
            }
        }
    }
}
