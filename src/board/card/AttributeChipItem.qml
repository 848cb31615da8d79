import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// An attribute as a small chip in its own colours (the theme's secondary ones when the service's
// colour text is not "#RRGGBB"). The paddings are the card's (7 on each side); the task panel's
// chips and menus set their own.
Rectangle {
    id: chip
    required property attribute_chip attribute
    property font style: Kit.Theme.fonts.chip
    property real left_padding: 7 * Kit.Theme.scale
    property real right_padding: left_padding
    default property alias extra: content.data
    readonly property color text_color: attribute.text_color.valid ? attribute.text_color
                                                                   : Kit.Theme.colors["secondary.foreground"]
    objectName: "attribute-" + attribute.attribute_id
    implicitWidth: content.implicitWidth + left_padding + right_padding
    implicitHeight: content.implicitHeight + 4 * Kit.Theme.scale
    radius: 6 * Kit.Theme.scale
    color: attribute.color.valid ? attribute.color : Kit.Theme.colors["secondary.background"]
    Row {
        id: content
        x: chip.left_padding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.125 * Kit.Theme.text_size
        Text {
            textFormat: Text.PlainText
            text: chip.attribute.name
            color: chip.text_color
            font: chip.style
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
