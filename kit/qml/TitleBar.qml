import QtQuick
import Vuro.Kit

// The window's own title bar: the title in small semibold text over the theme's background.
Rectangle {
    property string title
    implicitHeight: Theme.text_size * 2.25
    color: Theme.color("background", Theme.revision)
    Label {
        objectName: "title-bar-title"
        anchors.centerIn: parent
        text: parent.title
        rem: 0.875
        font.weight: Font.DemiBold
        wrapMode: Text.NoWrap
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.color("border", Theme.revision)
    }
}
