import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// One agent of the header's strip: a slot ("agent-here-" and the agent's id) for the activity
// view's agent chip; until a chip fills it, the agent's avatar, ringed while the agent works.
Item {
    id: item
    required property var modelData   // {id, name, avatar, active, status, tone, run_id}
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    implicitWidth: slot.item ? (slot.item as Item).implicitWidth : 26 * s
    implicitHeight: 26 * s

    Loader {
        id: slot
        objectName: "agent-here-" + item.modelData.id
        anchors.fill: parent
    }
    Rectangle {
        visible: slot.item === null
        anchors.fill: parent
        radius: width * 0.3
        color: item.modelData.active ? Appearance.green : "transparent"
        PersonAvatar { anchors.centerIn: parent; avatar: item.modelData.avatar }
        Kit.Tooltip {
            text: item.modelData.name + (item.modelData.status.length > 0 ? " · " + item.modelData.status : "")
        }
    }
}
