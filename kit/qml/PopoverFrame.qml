pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit

// The popover style: the theme's popover background and text colours, a border, the corner
// radius and a soft shadow below. Content goes inside; `text_color` is for its text.
Item {
    id: frame
    readonly property color text_color: Theme.colors["popover.foreground"]
    default property alias content: body.data

    // The shadow: a few widening, fading outlines, a little lower than the panel.
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real spread: (index + 1) * 2 * Theme.scale
            x: -spread
            y: -spread + 2 * Theme.scale
            width: frame.width + 2 * spread
            height: frame.height + 2 * spread
            radius: Theme.radius + spread
            color: "transparent"
            border.width: spread
            border.color: Theme.with_opacity(Theme.colors.shadow, 1 / (index + 1))
        }
    }
    Rectangle {
        objectName: "popover-frame"
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.colors["popover.background"]
        border.width: 1
        border.color: Theme.colors.border
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
