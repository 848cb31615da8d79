import QtQuick
import Vuro.Kit as Kit

// A small icon button of the rail's footer with a tooltip.
MouseArea {
    id: button
    required property string icon
    property string tip
    readonly property real s: Kit.Theme.scale

    width: 32 * s
    height: 32 * s
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor

    Rectangle {
        anchors.fill: parent
        radius: 8 * button.s
        color: button.containsMouse ? Kit.Theme.colors["sidebar.accent.background"] : "transparent"
    }
    Kit.Icon {
        anchors.centerIn: parent
        name: button.icon
        width: 16 * button.s
        height: width
        color: Kit.Theme.colors["sidebar.foreground"]
    }
    Kit.Tooltip { text: button.tip }
}
