pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The agents working on one task (or one run without a task): the task's title, the project
// and a line per run.
Rectangle {
    id: card
    required property string key
    required property string task_id
    required property string project_slug
    required property string title
    required property string project_name
    required property string project_color
    required property var runs
    signal opened(string slug, string task_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    implicitHeight: content.implicitHeight + 1.5 * rem
    radius: 12 * s
    border.width: 1
    border.color: Kit.Theme.colors.border
    color: Appearance.surface

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 0.875 * card.rem; topMargin: 0.75 * card.rem }
        spacing: 0.625 * card.rem
        Text {
            objectName: "run-task-" + card.key.substring(4)
            textFormat: Text.PlainText
            visible: card.title.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.35
            text: card.title
            font: Kit.Theme.fonts.caption_strong
            color: Kit.Theme.colors.foreground
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.opened(card.project_slug, card.task_id)
            }
        }
        ProjectChip {
            name: card.project_name
            color_text: card.project_color
        }
        Repeater {
            model: card.runs
            delegate: Item {
                id: run
                required property var modelData
                width: content.width
                height: 28 * card.s + 0.625 * card.rem
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Kit.Theme.colors.border
                }
                PersonAvatar {
                    id: run_avatar
                    y: 0.625 * card.rem
                    avatar: run.modelData.avatar
                    width: 28 * card.s
                    height: width
                }
                Column {
                    anchors { left: run_avatar.right; leftMargin: 0.625 * card.rem; right: elapsed.left; verticalCenter: run_avatar.verticalCenter }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: run.modelData.label
                        font: Kit.Theme.fonts.caption_strong
                        color: Kit.Theme.colors.foreground
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: text.length > 0
                        width: parent.width
                        elide: Text.ElideRight
                        text: run.modelData.step
                        font: Kit.Theme.fonts.mono_small
                        color: Kit.Theme.colors["muted.foreground"]
                    }
                }
                Text {
                    id: elapsed
                    textFormat: Text.PlainText
                    anchors { right: parent.right; verticalCenter: run_avatar.verticalCenter }
                    text: run.modelData.elapsed
                    font: Kit.Theme.fonts.mono_badge_strong
                    color: Appearance.green
                }
            }
        }
    }
}
