import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// One candidate of the mention list: avatar and name, filled with the list highlight while it
// is the highlighted one or under the pointer; a left press picks it.
Rectangle {
    id: row
    required property mention_row mention
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    signal picked(int position)
    objectName: mention.element_id
    implicitWidth: content.implicitWidth + rem
    implicitHeight: content.implicitHeight + 0.5 * rem
    radius: 8 * s
    color: mention.highlighted || area.containsMouse ? Kit.Theme.colors["accent.background"] : "transparent"
    Row {
        id: content
        x: 0.5 * row.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.5 * row.rem
        PersonAvatar {
            anchors.verticalCenter: parent.verticalCenter
            avatar: row.mention.avatar
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.mention.name
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.caption
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPressed: row.picked(row.mention.position)
    }
}
