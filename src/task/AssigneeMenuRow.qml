import QtQuick
import Vuro.App
import Vuro.Card
import Vuro.Kit as Kit
import Vuro.Task

// One candidate in the add menu of the assignees: the avatar, the name and what the agent is
// doing in this task (the text is there, empty, for a person or an agent without a status);
// choosing assigns them.
Kit.SmallButton {
    id: row
    required property string person_id
    required property string name
    required property var avatar      // person_avatar
    required property string status
    required property TaskPanel panel
    signal picked()
    objectName: "assign-" + person_id
    small: true
    implicitWidth: Math.max(h, line.implicitWidth + 12 * s)
    Row {
        id: line
        spacing: 0.5 * Kit.Theme.text_size
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        PersonAvatar { avatar: row.avatar; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: row.name
            color: row.text_color
            font: row.style
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "candidate-status-" + row.person_id
            textFormat: Text.PlainText
            text: row.status
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.hint
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // The menu closes first: the toggle rebuilds its rows, this one too.
    onClicked: {
        const id = person_id
        const owner = panel
        picked()
        owner.toggle_assignee(id)
    }
}
