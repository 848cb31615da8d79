import QtQuick
import Vuro.Shell

// A project's badge: a rounded square in the project's colour with its upper-cased initial, or
// its picture.
Rectangle {
    id: badge
    property real size: 24
    property string name
    property string color_text
    property string avatar_url

    width: size
    height: size
    radius: 0.3 * size
    color: ProjectBadgeStyle.background(color_text)

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: badge.avatar_url.length === 0
        text: ProjectBadgeStyle.initial(badge.name)
        color: "white"
        font.weight: Font.Bold
        font.pixelSize: 0.55 * badge.size
    }
    Image {
        anchors.fill: parent
        visible: badge.avatar_url.length > 0
        source: badge.avatar_url
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: badge.size * 2
        sourceSize.height: badge.size * 2
        layer.enabled: visible
    }
}
