import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A person (a circle) or an AI agent (a rounded square): the picture when it loads, otherwise
// the initials in white on the person's colour.
Item {
    id: root
    required property person_avatar avatar
    property bool ring: avatar.ring
    readonly property bool picture_shown: picture.status === Image.Ready
    implicitWidth: avatar.size
    implicitHeight: avatar.size

    Rectangle {
        objectName: "avatar-initials"
        anchors.fill: parent
        radius: root.avatar.radius
        visible: !root.picture_shown && (String(picture.source) === "" || picture.status === Image.Error)
        color: root.avatar.color
        Text {
            anchors.centerIn: parent
            text: root.avatar.initials
            color: "white"
            font.family: Kit.Theme.fonts.body.family
            font.pixelSize: Math.max(1, root.avatar.size * 0.4)
            font.weight: Font.DemiBold
        }
    }
    Image {
        id: picture
        objectName: "avatar-picture"
        anchors.fill: parent
        source: root.avatar.picture_source
        sourceSize.width: root.avatar.size * Screen.devicePixelRatio
        sourceSize.height: root.avatar.size * Screen.devicePixelRatio
        asynchronous: true
        cache: true
        visible: root.picture_shown
    }
    Rectangle {
        objectName: "avatar-ring"
        visible: root.ring
        anchors.fill: parent
        radius: root.avatar.radius
        color: "transparent"
        border.width: 2
        border.color: Appearance.surface
    }
}
