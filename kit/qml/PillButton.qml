import QtQuick
import Vuro.Kit

// A small rounded button of the dashboard: 32 high, text 13, and an optional icon after the
// text (`icon`, a name of the icon set).
Rectangle {
    id: pill
    property string text
    property string icon
    property bool emphasised: false
    property bool busy: false
    signal clicked()
    readonly property real s: Theme.scale
    readonly property color ink: emphasised ? Theme.colors["primary.foreground"] : Theme.colors["secondary.foreground"]
    implicitWidth: content.implicitWidth + 28 * s
    implicitHeight: 32 * s
    radius: height / 2
    opacity: enabled ? 1 : 0.5
    color: emphasised ? Theme.colors["primary.background"]
         : area.containsMouse ? Theme.colors["secondary.hover.background"] : Theme.colors["secondary.background"]
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6 * pill.s
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: pill.busy ? "…" : pill.text
            font: Theme.fonts.button
            color: pill.ink
        }
        Icon {
            objectName: pill.objectName.length > 0 ? pill.objectName + "-icon" : ""
            visible: pill.icon.length > 0 && !pill.busy
            anchors.verticalCenter: parent.verticalCenter
            width: 14 * pill.s
            height: width
            name: pill.icon
            color: pill.ink
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (!pill.busy) pill.clicked()
    }
}
