import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// One assignee as a pill: avatar (ringed in green while the agent works), name, what an agent
// is doing, the log and stop buttons of its active run, and the remove button for those who may
// assign.
Rectangle {
    id: pill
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
    objectName: "assignee-" + person_id
    implicitHeight: Math.max(30 * s, row.implicitHeight)
    implicitWidth: row.implicitWidth + 5 * s
    radius: height / 2
    color: Kit.Theme.colors["secondary.background"]
    Row {
        id: row
        x: 1 * pill.s
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.375 * Kit.Theme.text_size
        AvatarRing {
            anchors.verticalCenter: parent.verticalCenter
            avatar: pill.avatar
            working: pill.working
            is_agent: pill.is_agent
            size: 22
        }
        Text {
            textFormat: Text.PlainText
            text: pill.name
            width: Math.min(implicitWidth, 160 * pill.s)
            elide: Text.ElideRight
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.detail_strong
            anchors.verticalCenter: parent.verticalCenter
        }
        AssigneeStatus {
            objectName: "assignee-status-" + pill.person_id
            anchors.verticalCenter: parent.verticalCenter
            status: pill.status
            tone: pill.tone
        }
        Kit.SmallButton {
            objectName: "log-" + pill.run_id
            visible: pill.run_id.length > 0
            icon: "scroll-text"
            tooltip: I18n.texts["task.log"]
            anchors.verticalCenter: parent.verticalCenter
            onClicked: pill.panel.open_run_log(pill.run_id)
        }
        // Stopping a run takes the right to comment.
        Kit.SmallButton {
            objectName: "stop-" + pill.run_id
            visible: pill.run_id.length > 0 && pill.panel.can_comment
            icon: "square"
            tooltip: I18n.texts["task.stop"]
            anchors.verticalCenter: parent.verticalCenter
            onClicked: pill.panel.on_run_control(pill.run_id, true)
        }
        Kit.SmallButton {
            objectName: "unassign-" + pill.person_id
            visible: pill.panel.can_assign
            icon: "close"
            tooltip: I18n.texts["task.remove_assignee"]
            anchors.verticalCenter: parent.verticalCenter
            onClicked: pill.panel.toggle_assignee(pill.person_id)
        }
    }
}
