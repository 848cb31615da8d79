import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// A preset pair of colours of the attribute dialog: the background with an "A" in the text
// colour, bordered while selected.
Rectangle {
    id: swatch
    required property int index
    required property string background_text
    required property string foreground_text
    property bool selected: false
    signal picked(int index)
    readonly property var fill: Swatches.parse(background_text)
    readonly property var ink: Swatches.parse(foreground_text)
    objectName: "attribute-preset-" + index
    width: 30 * Kit.Theme.scale
    height: width
    radius: 8 * Kit.Theme.scale
    color: fill !== undefined ? fill : Kit.Theme.colors["secondary.background"]
    border.width: 2 * Kit.Theme.scale
    border.color: selected ? Kit.Theme.colors["primary.background"] : "transparent"
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "A"
        color: swatch.ink !== undefined ? swatch.ink : Kit.Theme.colors.foreground
        font: Kit.Theme.fonts.meta_bold
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: swatch.picked(swatch.index)
    }
}
