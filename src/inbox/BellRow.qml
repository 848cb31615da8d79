import QtQuick
import Vuro.Kit as Kit
import Vuro.Inbox

// One notification: the actor's avatar (a plain circle without one), the line, the time and
// the action, and the unread dot. The bell's list and the dashboard's aside show it; the bell
// marks a row read when the pointer enters it. Lists scroll through thousands of these, so the
// row is a few flat items placed by hand: no loaders, layouts or nested components.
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
    readonly property bool shows_actor: has_actor && actor !== undefined && actor !== null

    objectName: "bell-" + notification_id
    implicitHeight: Math.max(line.implicitHeight + 2 * s + meta.implicitHeight, 28 * s) + 16 * s
    radius: 10 * s
    color: area.containsMouse ? Kit.Theme.colors["list.hover.background"] : "transparent"

    // The avatar drawn in place (as PersonAvatar draws it): the picture once loaded, else the
    // initials on the person's colour.
    Rectangle {
        id: face
        objectName: "bell-face"
        x: 8 * row.s
        y: 8 * row.s
        width: 28 * row.s
        height: width
        radius: row.shows_actor && row.actor.is_agent ? 0.3 * width : width / 2
        color: row.shows_actor ? row.actor.color : Kit.Theme.colors["muted.background"]
        Text {
            textFormat: Text.PlainText
            visible: row.shows_actor && picture.status !== Image.Ready
            anchors.centerIn: parent
            text: row.shows_actor ? row.actor.initials : ""
            color: Kit.Theme.colors["avatar.foreground"]
            font.family: Kit.Theme.fonts.body.family
            font.pixelSize: 0.4 * face.width
            font.weight: Font.DemiBold
        }
        Image {
            id: picture
            anchors.fill: parent
            source: row.shows_actor ? row.actor.picture_source : ""
            sourceSize.width: face.width * Screen.devicePixelRatio
            sourceSize.height: face.height * Screen.devicePixelRatio
            asynchronous: true
            visible: status === Image.Ready
        }
    }

    Text {
        id: line
        x: face.x + face.width + 10 * row.s
        y: 8 * row.s
        width: row.width - x - 22 * row.s
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Kit.Theme.colors.foreground
        font.family: Kit.Theme.fonts.caption.family
        font.pixelSize: Kit.Theme.fonts.caption.pixelSize
        font.weight: row.is_read ? Font.Normal : Font.Medium
        lineHeight: 1.4
    }
    // "15 minutes ago · " then the action in the accent colour; the separator is a locale text
    // (itself while no locale has one).
    Text {
        id: meta
        x: line.x
        y: line.y + line.height + 2 * row.s
        text: (row.when.length > 0 ? row.when + " " : "") + BellTexts.separator + " "
        textFormat: Text.PlainText
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.meta
    }
    Text {
        x: meta.x + meta.width
        y: meta.y
        text: row.action
        textFormat: Text.PlainText
        color: Kit.Theme.colors["primary.background"]
        font: Kit.Theme.fonts.meta
    }

    Rectangle {
        objectName: "bell-unread-dot"
        visible: !row.is_read
        x: row.width - 16 * row.s
        y: 6 * row.s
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
