import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// A round colour to choose (the profile's colours): marked when it is the current colour text,
// byte for byte.
Rectangle {
    id: swatch
    required property int index
    required property string color_text
    property string current_text
    property bool has_current: false
    signal picked(string color_text)
    readonly property var parsed: Swatches.parse(color_text)
    objectName: "color-" + index
    width: 28 * Kit.Theme.scale
    height: width
    radius: width / 2
    color: parsed !== undefined ? parsed : Kit.Theme.colors["primary.background"]
    border.width: 2 * Kit.Theme.scale
    border.color: has_current && current_text === color_text ? Kit.Theme.colors.foreground : "transparent"
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: swatch.picked(swatch.color_text)
    }
}
