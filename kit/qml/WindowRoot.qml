import QtQuick
import Vuro.Kit

// The root of a window: the title bar, the content, then the layers above it.
Rectangle {
    id: root
    property string title
    default property alias content: page_area.data
    color: Theme.color("background", Theme.revision)

    TitleBar {
        id: title_bar
        objectName: "title-bar"
        title: root.title
        anchors { left: parent.left; right: parent.right; top: parent.top }
    }
    Item {
        id: page_area
        objectName: "page-area"
        clip: true
        anchors { left: parent.left; right: parent.right; top: title_bar.bottom; bottom: parent.bottom }
    }
}
