import QtQuick
import Vuro.Kit as Kit

// A filter as a pill: checked and in the primary colour while active. It takes no click itself;
// its owner wraps it.
Rectangle {
    id: chip
    property string label
    property bool active: false
    readonly property real s: Kit.Theme.scale
    readonly property color primary: Kit.Theme.colors["primary.background"]
    implicitHeight: 28 * s
    implicitWidth: row.implicitWidth + 20 * s
    radius: height / 2
    border.width: 1
    border.color: active ? primary : Kit.Theme.colors.border
    color: active ? Kit.Theme.with_opacity(primary, 0.12)
                  : hover.hovered ? Kit.Theme.colors["secondary.background"] : "transparent"
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0.25 * Kit.Theme.text_size
        Kit.Icon {
            objectName: chip.objectName + "-check"
            visible: chip.active
            name: "check"
            color: chip.primary
            width: 13 * chip.s
            height: 13 * chip.s
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: chip.label
            color: chip.active ? chip.primary : Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.detail
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
