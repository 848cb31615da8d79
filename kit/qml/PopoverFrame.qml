import QtQuick
import Vuro.Kit

// The popover style: the theme's popover background and text colours, a border, the corner
// radius and a soft shadow below. Content goes inside; `text_color` is for its text.
Item {
    id: frame
    readonly property color text_color: Theme.colors["popover.foreground"]
    default property alias content: body.data

    Shadow {
        anchors.fill: parent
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
