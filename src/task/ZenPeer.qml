import QtQuick
import Vuro.Kit as Kit

// One of the others in the shared description, as a circle of the zen header: their initials on
// their colour (muted when it does not parse).
Rectangle {
    id: peer
    required property string initials
    required property color peer_color
    required property int index
    readonly property real s: Kit.Theme.scale
    objectName: "zen-peer-" + index
    width: 22 * s
    height: width
    radius: width / 2
    border.width: 2 * s
    border.color: Kit.Theme.colors.background
    color: peer.peer_color.valid ? peer.peer_color : Kit.Theme.colors["muted.foreground"]
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: peer.initials
        color: Kit.Theme.colors["avatar.foreground"]
        font: Kit.Theme.fonts.avatar_initial
    }
}
