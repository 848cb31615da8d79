pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The list the folded assignees open: every folded assignee with their status.
Column {
    id: menu
    // The panel; null until the owner hands it over.
    property TaskPanel panel: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "folded-assignees"
    padding: 6 * s
    spacing: 2 * s
    Repeater {
        model: menu.panel ? menu.panel.folded_assignees : null
        Row {
            id: entry
            required property string person_id
            required property string name
            required property var avatar      // person_avatar
            required property string status
            required property int tone        // TaskPanel.Tone
            objectName: "folded-" + person_id
            height: 30 * menu.s
            spacing: 0.5 * menu.rem
            PersonAvatar {
                anchors.verticalCenter: parent.verticalCenter
                avatar: entry.avatar
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: entry.name
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.caption
            }
            AssigneeStatus {
                anchors.verticalCenter: parent.verticalCenter
                status: entry.status
                tone: entry.tone
            }
        }
    }
}
