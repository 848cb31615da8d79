import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card

// The assignees the compact picker folds away: the first three avatars stacked and "+N", which
// opens a list of them all with their status; choosing one does nothing.
Row {
    id: folded
    property var people: []   // {id, name, avatar, status, tone}
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    spacing: 0.25 * rem

    AvatarStack {
        anchors.verticalCenter: parent.verticalCenter
        size: 22 * folded.s
        avatars: folded.people.slice(0, 3).map(person => person.stack_avatar)
    }
    Kit.Popover {
        id: popover
        popover_id: "folded-assignees-menu"
        anchors.verticalCenter: parent.verticalCenter
        // The popover's content is made by the kit's popover, outside this file: it reads this file's ids.
        // qmllint disable unqualified
        content: Component {
            Column {
                objectName: "folded-assignees"
                padding: 6 * folded.s
                spacing: 2 * folded.s
                Repeater {
                    model: folded.people
                    Row {
                        id: entry
                        required property var modelData
                        objectName: "folded-" + modelData.id
                        height: 30 * folded.s
                        spacing: 0.5 * folded.rem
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
                            font.pixelSize: 13 * folded.s
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.status
                            color: entry.modelData.tone === 0 ? Appearance.green
                                   : entry.modelData.tone === 2 ? Kit.Theme.colors["danger.background"]
                                   : Kit.Theme.colors["muted.foreground"]
                            font.family: Kit.Theme.font_family
                            font.pixelSize: 11.5 * folded.s
                        }
                    }
                }
            }
        }
        // qmllint enable unqualified
        SmallButton {
            objectName: "more-assignees"
            small: true
            text: "+" + folded.people.length
        }
    }
}
