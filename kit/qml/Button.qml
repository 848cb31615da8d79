import QtQuick
import Vuro.Kit

// A button: default, emphasised or danger (an action that destroys something); busy shows that
// work is under way and cannot be pressed.
Rectangle {
    id: button
    property string text
    property bool emphasised: false
    property bool danger: false
    property bool busy: false
    readonly property bool pressable: enabled && !busy
    signal clicked()

    implicitWidth: label.implicitWidth + Theme.text_size * 2
    implicitHeight: Theme.text_size * 2.5
    radius: Theme.radius
    opacity: pressable ? 1 : 0.6
    color: {
        const hovered = area.containsMouse && button.pressable
        if (button.danger)
            return hovered ? Qt.darker(Theme.colors["danger.background"], 1.12) : Theme.colors["danger.background"]
        if (button.emphasised)
            return hovered ? Theme.colors["primary.hover.background"] : Theme.colors["primary.background"]
        return hovered ? Theme.colors["accent.background"] : Theme.colors.background
    }
    border.width: emphasised || danger ? 0 : 1
    border.color: Theme.colors.border

    Row {
        anchors.centerIn: parent
        spacing: Theme.text_size * 0.5
        Spinner {
            objectName: button.objectName + "-busy"
            visible: button.busy
            size: label.font.pixelSize
            tint: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            id: label
            text: button.text
            style: Theme.fonts.label
            wrapMode: Text.NoWrap
            color: button.danger ? Theme.colors["danger.foreground"]
                 : button.emphasised ? Theme.colors["primary.foreground"] : Theme.colors.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.pressable
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
