pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// The colour swatches of a role form, one per colour in the given order, with the ids
// "{prefix}-{colour}". The chosen one (the same colour whatever the case of its letters, as the
// form's is_color() says) has the theme's white swatch ring; a click picks the colour as written here.
Row {
    id: swatches
    required property var form
    property string prefix
    property var colors: []
    // The form's colour, to redraw the ring when it changes.
    property string current
    property bool editable: true
    property bool ghost: false
    signal picked(string color)
    readonly property real s: Kit.Theme.scale

    spacing: 0.375 * Kit.Theme.text_size

    Repeater {
        model: swatches.colors
        Kit.SmallButton {
            id: swatch
            required property string modelData
            readonly property bool chosen: {
                swatches.current
                return swatches.form.is_color(modelData)
            }
            objectName: swatches.prefix + "-" + modelData
            small: true
            enabled: swatches.editable
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: 28 * swatches.s
            onClicked: swatches.picked(modelData)
            Rectangle {
                objectName: swatch.objectName + "-dot"
                width: 22 * swatches.s
                height: width
                radius: 9999
                color: swatches.form.swatch_color(swatch.modelData)
                border.width: swatch.chosen ? 2 * swatches.s : 0
                border.color: Kit.Theme.colors["swatch.ring"]
            }
        }
    }
}
