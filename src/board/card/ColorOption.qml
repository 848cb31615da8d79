import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// A colour button of the role and project forms: a small button holding a circle of the colour;
// selected when it names the current colour (ASCII letters compared without case).
Kit.SmallButton {
    id: option
    required property string color_text
    property string current_text
    property color mark_color: Kit.Theme.colors["swatch.check.on_dark"]
    signal picked(string color_text)
    readonly property var fill: Swatches.parse(color_text)
    readonly property bool selected: Swatches.same_ignoring_case(color_text, current_text)
    small: true
    Rectangle {
        width: 22 * Kit.Theme.scale
        height: width
        radius: width / 2
        color: option.fill !== undefined ? option.fill : "transparent"
        border.width: option.selected ? 2 * Kit.Theme.scale : 0
        border.color: option.mark_color
    }
    onClicked: option.picked(option.color_text)
}
