import QtQuick
import Vuro.Kit

// A small rounded button of the dashboard: 32 high, text 13.
Rectangle {
    id: pill
    property string text
    property bool emphasised: false
    property bool busy: false
    signal clicked()
    readonly property real s: Theme.scale
    implicitWidth: label.implicitWidth + 28 * s
    implicitHeight: 32 * s
    radius: height / 2
    opacity: enabled ? 1 : 0.5
    color: emphasised ? Theme.colors["primary.background"]
         : area.containsMouse ? Theme.colors["secondary.hover.background"] : Theme.colors["secondary.background"]
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: pill.busy ? "…" : pill.text
        font: Theme.fonts.button
        color: pill.emphasised ? Theme.colors["primary.foreground"] : Theme.colors["secondary.foreground"]
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (!pill.busy) pill.clicked()
    }
}
