import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// One agent of the header's strip: a slot ("agent-here-" and the agent's id) holding the agent's
// chip with its hover card; should the chip not load, the agent's avatar, ringed while it works.
Item {
    id: agent_item
    required property string person_id
    required property string name
    required property var avatar      // person_avatar
    required property bool active
    required property string status
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    implicitWidth: slot.item ? (slot.item as Item).implicitWidth : 26 * s
    implicitHeight: slot.item ? (slot.item as Item).implicitHeight : 26 * s

    Loader {
        id: slot
        objectName: "agent-here-" + agent_item.person_id
        anchors.fill: parent
        // The chip reads this item's panel and id.
        // qmllint disable unqualified
        sourceComponent: Component {
            AgentHereChip {
                panel: agent_item.panel
                agent_id: agent_item.person_id
            }
        }
        // qmllint enable unqualified
    }
    Rectangle {
        visible: slot.item === null
        anchors.fill: parent
        radius: width * 0.3
        color: agent_item.active ? Appearance.green : "transparent"
        PersonAvatar { anchors.centerIn: parent; avatar: agent_item.avatar }
        Kit.Tooltip {
            text: agent_item.name + (agent_item.status.length > 0 ? " · " + agent_item.status : "")
        }
    }
}
