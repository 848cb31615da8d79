import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The leading mark of a task in a list of related tasks: a green check when it is done, an empty
// ring otherwise, in `ring_color` ("#RRGGBB"; empty: the muted foreground colour). Both take the same
// 15 px square.
Item {
    id: mark
    property bool done: false
    property string ring_color
    readonly property real s: Kit.Theme.scale
    implicitWidth: 15 * s
    implicitHeight: 15 * s
    Kit.Icon {
        visible: mark.done
        anchors.fill: parent
        name: "circle-check"
        color: Appearance.green
    }
    Rectangle {
        visible: !mark.done
        x: 1 * mark.s
        y: 1 * mark.s
        width: 13 * mark.s
        height: 13 * mark.s
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: mark.ring_color.length > 0 ? mark.ring_color : Kit.Theme.colors["muted.foreground"]
    }
}
