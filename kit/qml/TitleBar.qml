import QtQuick
import Vuro.Kit

// The window's own title bar: the title in small semibold text, a drag area that moves the
// window (a double click maximises or restores it) and the window controls, 9 px from the top
// corner.
Rectangle {
    id: bar
    property string title
    readonly property var host: Window.window
    readonly property bool maximized: host !== null && host.visibility === Window.Maximized
    implicitHeight: Theme.text_size * 2.25
    color: Theme.colors.background

    MouseArea {
        objectName: "title-bar-drag"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: if (bar.host) bar.host.startSystemMove()
        onDoubleClicked: bar.toggle_maximized()
    }
    Label {
        objectName: "title-bar-title"
        anchors.centerIn: parent
        text: parent.title
        style: Theme.fonts.subheading
        wrapMode: Text.NoWrap
    }
    Row {
        objectName: "window-controls"
        anchors { right: parent.right; rightMargin: 9; top: parent.top; topMargin: 9 }
        spacing: 6
        WindowControl {
            objectName: "window-minimize"
            kind: "minimize"
            onClicked: bar.host.showMinimized()
        }
        WindowControl {
            objectName: "window-maximize"
            kind: bar.maximized ? "restore" : "maximize"
            onClicked: bar.toggle_maximized()
        }
        WindowControl {
            objectName: "window-close"
            kind: "close"
            onClicked: bar.host.close()
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.colors.border
    }

    function toggle_maximized() {
        if (!host) return
        if (maximized) host.showNormal()
        else host.showMaximized()
    }
}
