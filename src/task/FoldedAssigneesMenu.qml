pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The list the folded assignees open: every folded assignee with their status.
Column {
    id: menu
    property var people: []   // {id, name, avatar, status, tone}
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "folded-assignees"
    padding: 6 * s
    spacing: 2 * s
    Repeater {
        model: menu.people
        Row {
            id: entry
            required property var modelData
            objectName: "folded-" + modelData.id
            height: 30 * menu.s
            spacing: 0.5 * menu.rem
            PersonAvatar {
                anchors.verticalCenter: parent.verticalCenter
                avatar: entry.modelData.avatar
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData.name
                color: Kit.Theme.colors.foreground
                font.family: Kit.Theme.font_family
                font.pixelSize: 13 * menu.s
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData.status
                color: entry.modelData.tone === 0 ? Appearance.green
                       : entry.modelData.tone === 2 ? Kit.Theme.colors["danger.background"]
                       : Kit.Theme.colors["muted.foreground"]
                font.family: Kit.Theme.font_family
                font.pixelSize: 11.5 * menu.s
            }
        }
    }
}
