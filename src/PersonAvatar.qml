import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A person (a circle) or an AI agent (a rounded square): the picture when it loads, otherwise
// the initials in white on the person's colour.
Item {
    id: root
    required property person_avatar avatar
    property bool ring: avatar.ring
    // The picture is made only for an avatar that has one (most have initials alone).
    readonly property Image picture_image: picture.item as Image
    readonly property bool picture_shown: picture_image !== null && picture_image.status === Image.Ready
    implicitWidth: avatar.size
    implicitHeight: avatar.size
    // Drawn at the size the view gives it (its own size is only the implicit one): a person
    // stays a circle and the initials keep their proportion at any interface scale.
    readonly property real drawn_size: Math.min(width, height)
    readonly property real corner_radius: (avatar.is_agent ? 0.3 : 0.5) * drawn_size

    Rectangle {
        objectName: "avatar-initials"
        anchors.fill: parent
        radius: root.corner_radius
        visible: !root.picture_shown && (root.picture_image === null || root.picture_image.status === Image.Error)
        color: root.avatar.color
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: root.avatar.initials
            color: Kit.Theme.colors["avatar.foreground"]
            font.family: Kit.Theme.fonts.body.family
            font.pixelSize: Math.max(1, root.drawn_size * 0.4)
            font.weight: Font.DemiBold
        }
    }
    Loader {
        id: picture
        anchors.fill: parent
        readonly property string wanted: String(root.avatar.picture_source)
        function load() {
            if (wanted === "") source = ""
            else setSource(Qt.resolvedUrl("AvatarPicture.qml"), { picture: wanted })
        }
        onWantedChanged: load()
        Component.onCompleted: load()
    }
    Rectangle {
        objectName: "avatar-ring"
        visible: root.ring
        anchors.fill: parent
        radius: root.corner_radius
        color: "transparent"
        border.width: 2
        border.color: Appearance.surface
    }
}
