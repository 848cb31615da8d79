import QtQuick
import Vuro.Kit as Kit

// One unread notification in the dashboard's aside: the actor's avatar (a circle in the accent
// colour without one), the line, and below it the time, "·" and the action. A click opens it.
// The aside may list many of these, so the row is a few flat items placed by hand.
Rectangle {
    id: row
    // The row's place among the unread notifications: its element id is "inbox-" and it.
    required property int row_index
    required property string notification_id
    required property string text
    required property string action
    required property string when
    required property bool has_actor
    required property var actor
    signal open_requested(string notification_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool shows_actor: has_actor && actor !== undefined && actor !== null

    objectName: "inbox-" + row_index
    implicitHeight: Math.max(line.implicitHeight + 0.125 * rem + meta.implicitHeight, face.height) + 1.25 * rem
    radius: 10 * s
    color: area.containsMouse ? Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.05) : "transparent"

    Rectangle {
        id: face
        objectName: "inbox-face"
        x: 0.5 * row.rem
        y: 0.625 * row.rem
        width: 30 * row.s
        height: width
        radius: row.shows_actor && row.actor.is_agent ? 0.3 * width : width / 2
        color: row.shows_actor ? row.actor.color : Kit.Theme.colors["accent.background"]
        Text {
            textFormat: Text.PlainText
            visible: row.shows_actor && picture.status !== Image.Ready
            anchors.centerIn: parent
            text: row.shows_actor ? row.actor.initials : ""
            color: Kit.Theme.colors["primary.foreground"]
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
        objectName: "inbox-text"
        x: face.x + face.width + 0.75 * row.rem
        y: face.y
        width: row.width - x - 0.5 * row.rem
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Kit.Theme.colors.foreground
        font: Kit.Theme.fonts.caption
        lineHeight: 1.4
    }
    Row {
        id: meta
        x: line.x
        y: line.y + line.height + 0.125 * row.rem
        spacing: 0.25 * row.rem
        Text {
            objectName: "inbox-when"
            textFormat: Text.PlainText
            text: row.when
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.meta
        }
        Text {
            textFormat: Text.PlainText
            text: "·"
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.meta
        }
        Text {
            objectName: "inbox-action"
            textFormat: Text.PlainText
            text: row.action
            color: Kit.Theme.colors["primary.background"]
            font: Kit.Theme.fonts.meta_strong
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.open_requested(row.notification_id)
    }
}
