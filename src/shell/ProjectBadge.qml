import QtQuick
import Vuro.Shell
import Vuro.Kit as Kit

// A project's badge: a rounded square in the project's colour with its upper-cased initial, or
// its picture cut to the same corners.
Rectangle {
    id: badge
    property real size: 24
    property string name
    property string color_text
    property string avatar_url
    property real letter_size: 0.55 * size

    width: size
    height: size
    radius: 0.3 * size
    color: ProjectBadgeStyle.background(color_text)

    Text {
        objectName: "project-badge-letter"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: badge.avatar_url.length === 0
        text: ProjectBadgeStyle.initial(badge.name)
        color: Kit.Theme.colors["avatar.foreground"]
        font.weight: Font.Bold
        font.pixelSize: badge.letter_size
    }
    Image {
        objectName: "project-badge-picture"
        anchors.fill: parent
        visible: badge.avatar_url.length > 0
        // The picture provider rounds the corners at the badge's own radius.
        source: ProjectBadgeStyle.picture(badge.avatar_url, badge.size > 0 ? badge.radius / badge.size : 0)
        sourceSize.width: Math.ceil(badge.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(badge.size * Screen.devicePixelRatio)
        asynchronous: true
    }
}
