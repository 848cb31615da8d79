pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// The round icon bubble of an activity row: 22 px with a 2 px ring in the background colour.
Rectangle {
    id: bubble
    property string icon
    property color tint: Kit.Theme.colors["muted.foreground"]
    property color fill: Kit.Theme.colors["secondary.background"]
    readonly property real s: Kit.Theme.scale
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: 1 * s
    width: 22 * s
    height: width
    radius: width / 2
    color: fill
    border.width: 2
    border.color: Kit.Theme.colors.background
    Kit.Icon {
        anchors.centerIn: parent
        width: 12 * bubble.s
        height: width
        name: bubble.icon
        color: bubble.tint
    }
}
