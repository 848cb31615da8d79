import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One option of a segmented control.
Rectangle {
    id: segment
    required property int index
    required property int value
    required property string label
    property string prefix
    property int current: 0
    signal picked(int value)
    readonly property bool selected: value === current
    objectName: prefix + "-" + index
    implicitHeight: 30 * Kit.Theme.scale
    implicitWidth: text.implicitWidth + 1.5 * Kit.Theme.text_size
    radius: 8 * Kit.Theme.scale
    color: selected ? Appearance.surface : "transparent"
    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: segment.label
        color: segment.selected ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.row_title_strong
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: segment.picked(segment.value)
    }
}
