pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit

// The root of a window: the title bar, the content, then the layers above it.
Rectangle {
    id: root
    property string title
    default property alias content: page_area.data
    color: Theme.colors.background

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

    Column {
        objectName: "toasts"
        anchors { right: parent.right; bottom: parent.bottom; margins: Theme.text_size }
        spacing: Theme.text_size * 0.5
        Repeater {
            model: Toasts
            delegate: Rectangle {
                id: toast
                required property int toast_id
                required property string text
                required property string action_label
                required property string action_id
                required property bool stays
                objectName: "toast-" + toast_id
                width: toast_row.implicitWidth + Theme.text_size * 1.5
                height: toast_row.implicitHeight + Theme.text_size
                radius: Theme.radius
                color: Theme.colors["popover.background"]
                border.color: Theme.colors.border
                Row {
                    id: toast_row
                    anchors.centerIn: parent
                    spacing: Theme.text_size * 0.75
                    Label { text: toast.text; style: Theme.fonts.small; wrapMode: Text.NoWrap; anchors.verticalCenter: parent.verticalCenter }
                    Button {
                        objectName: toast.action_id.length > 0 ? toast.action_id : "toast-action-" + toast.toast_id
                        visible: toast.action_label.length > 0
                        // A pill: the toast's follow-up, not a form's button.
                        height: 32 * Theme.scale
                        radius: height / 2
                        side_padding: 14 * Theme.scale
                        style: Theme.fonts.button
                        text: toast.action_label
                        onClicked: Toasts.run_action(toast.toast_id)
                    }
                    // A toast that does not hide itself is closed by the user.
                    Button {
                        objectName: "toast-close-" + toast.toast_id
                        visible: toast.stays
                        icon: "x"
                        side_padding: Theme.text_size * 0.5
                        onClicked: Toasts.dismiss(toast.toast_id)
                    }
                }
            }
        }
    }

    // The window draws its own frame: its edges and corners resize it.
    Repeater {
        model: root.Window.window !== null && root.Window.window.visibility === Window.Windowed ? 8 : 0
        MouseArea {
            required property int index
            readonly property int grip: 6
            readonly property int edges: [Qt.LeftEdge, Qt.RightEdge, Qt.TopEdge, Qt.BottomEdge,
                                          Qt.LeftEdge | Qt.TopEdge, Qt.RightEdge | Qt.TopEdge,
                                          Qt.LeftEdge | Qt.BottomEdge, Qt.RightEdge | Qt.BottomEdge][index]
            x: (edges & Qt.RightEdge) ? root.width - grip : 0
            y: (edges & Qt.BottomEdge) ? root.height - grip : 0
            width: (edges & (Qt.LeftEdge | Qt.RightEdge)) ? grip : root.width
            height: (edges & (Qt.TopEdge | Qt.BottomEdge)) ? grip : root.height
            z: 1000
            cursorShape: edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge) ? Qt.SizeFDiagCursor
                       : edges === (Qt.RightEdge | Qt.TopEdge) || edges === (Qt.LeftEdge | Qt.BottomEdge) ? Qt.SizeBDiagCursor
                       : (edges & (Qt.LeftEdge | Qt.RightEdge)) ? Qt.SizeHorCursor : Qt.SizeVerCursor
            onPressed: root.Window.window.startSystemResize(edges)
        }
    }
}
