import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One notification: the actor's avatar (a plain circle without one), the line, the time and
// the action, and the unread dot. The bell's list and the dashboard's aside show it; the bell
// marks a row read when the pointer enters it.
Rectangle {
    id: row
    required property string notification_id
    required property string text
    required property string action
    required property string when
    required property bool is_read
    required property bool has_actor
    required property var actor
    signal open_requested(string notification_id)
    signal pointer_entered(string notification_id)
    readonly property real s: Kit.Theme.scale

    objectName: "bell-" + notification_id
    implicitHeight: Math.max(content.implicitHeight, 28 * s) + 16 * s
    radius: 10 * s
    color: area.containsMouse ? Kit.Theme.colors["list.hover.background"] : "transparent"

    Item {
        id: face
        x: 8 * row.s
        y: 8 * row.s
        width: 28 * row.s
        height: width
        Rectangle {
            objectName: "bell-no-actor"
            visible: !avatar_loader.active
            anchors.fill: parent
            radius: width / 2
            color: Kit.Theme.colors["muted.background"]
        }
        Loader {
            id: avatar_loader
            active: row.has_actor && row.actor !== undefined && row.actor !== null
            anchors.fill: parent
            sourceComponent: PersonAvatar {
                avatar: {
                    const shown = row.actor
                    shown.size = 28 * row.s
                    return shown
                }
            }
        }
    }

    Column {
        id: content
        anchors.left: face.right
        anchors.leftMargin: 10 * row.s
        anchors.right: parent.right
        anchors.rightMargin: 22 * row.s
        y: 8 * row.s
        spacing: 2 * row.s
        Text {
            width: parent.width
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Kit.Theme.colors.foreground
            font.family: Kit.Theme.fonts.body.family
            font.pixelSize: 13 * row.s
            font.weight: row.is_read ? Font.Normal : Font.Medium
            lineHeight: 1.4
        }
        Row {
            spacing: 4 * row.s
            Text {
                visible: row.when.length > 0
                text: row.when
                textFormat: Text.PlainText
                color: Kit.Theme.colors["muted.foreground"]
                font.family: Kit.Theme.fonts.body.family
                font.pixelSize: 12 * row.s
            }
            Text {
                text: "·"
                color: Kit.Theme.colors["muted.foreground"]
                font.family: Kit.Theme.fonts.body.family
                font.pixelSize: 12 * row.s
            }
            Text {
                text: row.action
                textFormat: Text.PlainText
                color: Kit.Theme.colors["primary.background"]
                font.family: Kit.Theme.fonts.body.family
                font.pixelSize: 12 * row.s
            }
        }
    }

    Rectangle {
        objectName: "bell-unread-dot"
        visible: !row.is_read
        anchors.right: parent.right
        anchors.rightMargin: 8 * row.s
        y: 6 * row.s + 8 * row.s
        width: 8 * row.s
        height: width
        radius: width / 2
        color: Kit.Theme.colors["primary.background"]
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: row.pointer_entered(row.notification_id)
        onClicked: row.open_requested(row.notification_id)
    }
}
