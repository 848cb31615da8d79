import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// One assignee as a card of the wide summary: the ringed avatar, the name over what it is doing
// ("member" for people), the log and stop buttons of its active run, and the remove button for
// those who may assign.
Rectangle {
    id: card
    // One row of the panel's person lists.
    required property string person_id
    required property string name
    required property bool is_agent
    required property bool working
    required property var avatar    // person_avatar
    required property string status
    required property int tone      // TaskPanel.Tone
    // The agent's first pending or running run; empty for people and agents at rest.
    required property string run_id
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "assignee-card-" + person_id
    implicitHeight: row.implicitHeight + 12 * s
    radius: 12 * s
    border.width: 1
    border.color: Kit.Theme.colors.border
    color: Appearance.surface
    Row {
        id: row
        x: 6 * card.s
        y: 6 * card.s
        width: card.width - 12 * card.s
        spacing: 0.625 * card.rem
        AvatarRing {
            anchors.verticalCenter: parent.verticalCenter
            avatar: card.avatar
            working: card.working
            is_agent: card.is_agent
            size: 28
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 2 * row.spacing - 32 * card.s - controls.width
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: card.name
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.caption_strong
            }
            AssigneeStatus {
                objectName: "assignee-status-" + card.person_id
                width: parent.width
                status: card.status
                tone: card.tone
                fallback: I18n.texts["task.member"]
            }
        }
        Row {
            id: controls
            anchors.verticalCenter: parent.verticalCenter
            Kit.SmallButton {
                objectName: "log-" + card.run_id
                visible: card.run_id.length > 0
                icon: "scroll-text"
                tooltip: I18n.texts["task.log"]
                onClicked: card.panel.open_run_log(card.run_id)
            }
            // Stopping a run takes the right to comment.
            Kit.SmallButton {
                objectName: "stop-" + card.run_id
                visible: card.run_id.length > 0 && card.panel.can_comment
                icon: "square"
                tooltip: I18n.texts["task.stop"]
                onClicked: card.panel.on_run_control(card.run_id, true)
            }
            Kit.SmallButton {
                objectName: "unassign-" + card.person_id
                visible: card.panel.can_assign
                icon: "close"
                tooltip: I18n.texts["task.remove_assignee"]
                onClicked: card.panel.toggle_assignee(card.person_id)
            }
        }
    }
}
