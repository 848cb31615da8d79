import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// One agent here on the task: its avatar with a status dot (green while it works); resting the
// pointer on it opens the agent's card.
Item {
    id: chip
    required property TaskPanel panel
    required property string agent_id
    readonly property real s: Kit.Theme.scale
    objectName: "agent-chip-" + agent_id
    implicitWidth: 22 * s + 6 * s
    implicitHeight: implicitWidth

    AgentCard {
        id: card_model
        detail: chip.panel.detail
        agent_id: chip.agent_id
    }
    PersonAvatar {
        x: 3 * chip.s
        y: 3 * chip.s
        width: 22 * chip.s
        height: width
        avatar: card_model.chip_avatar
    }
    Rectangle {
        objectName: "agent-dot-" + chip.agent_id
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 9 * chip.s
        height: width
        radius: width / 2
        color: card_model.working ? Appearance.green : Kit.Theme.colors["muted.foreground"]
        border.width: 2
        border.color: Kit.Theme.colors.background
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.NoButton
        hoverEnabled: true
    }
    Kit.HoverCard {
        id: card
        objectName: "agent-card-" + chip.agent_id
        Loader {
            active: card.open
            // Built at each opening; it reads the chip's panel and card model.
            // qmllint disable unqualified
            sourceComponent: Component {
                AgentHereCard {
                    panel: chip.panel
                    agent: card_model
                    onAction: card.close()
                }
            }
            // qmllint enable unqualified
        }
    }
}
