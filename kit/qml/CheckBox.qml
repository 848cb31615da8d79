import QtQuick
import Vuro.Kit

// A check box with an optional label beside it. `checked` follows its owner (bind it to the
// model); a click on the box or the label emits toggled() with the state asked for, which the
// owner stores.
Item {
    id: box
    property bool checked: false
    property string text
    readonly property real s: Theme.scale
    signal toggled(bool checked)

    implicitWidth: mark.width + (text.length > 0 ? label.implicitWidth + Theme.text_size * 0.5 : 0)
    implicitHeight: Math.max(mark.height, label.implicitHeight)
    opacity: enabled ? 1 : 0.5

    Rectangle {
        id: mark
        objectName: box.objectName.length > 0 ? box.objectName + "-mark" : ""
        anchors.verticalCenter: parent.verticalCenter
        width: 16 * box.s
        height: 16 * box.s
        radius: 4 * box.s
        color: box.checked ? Theme.colors["primary.background"] : Theme.colors.background
        border.width: 1
        border.color: box.checked ? Theme.colors["primary.background"] : Theme.colors["input.border"]
        Icon {
            anchors.centerIn: parent
            visible: box.checked
            width: 12 * box.s
            height: 12 * box.s
            name: "check"
            color: Theme.colors["primary.foreground"]
        }
    }
    Label {
        id: label
        visible: box.text.length > 0
        anchors.left: mark.right
        anchors.leftMargin: Theme.text_size * 0.5
        anchors.verticalCenter: parent.verticalCenter
        text: box.text
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        enabled: box.enabled
        onClicked: box.toggled(!box.checked)
    }
}
