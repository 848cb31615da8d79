import QtQuick
import Vuro.Kit

// A compact button (the extra-small and small sizes): an icon, a label or both, in the given
// text colour, with hover and press fills derived from it. It is a Tab stop: Enter, Return or
// Space clicks it as if at its bottom-left corner, and a ring shows while it holds the keyboard
// (a mouse click does not give it the focus).
Rectangle {
    id: button
    property string icon
    property string text
    property bool small: false
    property color text_color: Theme.colors.foreground
    property color hover_color: Theme.with_opacity(text_color, 0.12)
    property color pressed_color: Theme.with_opacity(text_color, 0.2)
    property color base_color: "transparent"
    property string tooltip
    property font style: small ? Theme.fonts.button : Theme.fonts.tiny
    default property alias content: row.data
    // Where the last click landed, in window coordinates (read in a clicked() handler); the
    // bottom-left corner for a key.
    property point click_point
    signal clicked()

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space) return
        event.accepted = true
        if (event.isAutoRepeat) return
        button.click_point = button.mapToItem(null, 0, button.height)
        button.clicked()
    }

    readonly property real s: Theme.scale
    readonly property real h: (small ? 28 : 20) * s
    implicitHeight: h
    implicitWidth: Math.max(h, row.implicitWidth + (text.length > 0 ? 12 : 4) * s)
    radius: 6 * s
    opacity: enabled ? 1 : 0.5
    color: area.pressed ? pressed_color : area.containsMouse ? hover_color : base_color

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4 * button.s
        Icon {
            visible: button.icon.length > 0
            name: button.icon
            color: button.text_color
            width: (button.small ? 16 : 12) * button.s
            height: width
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            visible: button.text.length > 0
            text: button.text
            color: button.text_color
            font: button.style
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => {
            button.click_point = mapToItem(null, mouse.x, mouse.y)
            button.clicked()
        }
    }
    Rectangle {
        objectName: "small-button-focus-ring"
        visible: button.activeFocus
        anchors.fill: parent
        radius: button.radius
        color: "transparent"
        border.width: 2 * button.s
        border.color: Theme.with_opacity(Theme.colors.ring, 0.5)
    }
    Tooltip { text: button.tooltip }
}
