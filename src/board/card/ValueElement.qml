import QtQuick
import Vuro.Kit as Kit

// An icon and a short value in the monospace font, both in one colour (dates, counts).
Row {
    id: value_element
    property string icon
    property string text
    property color color: Kit.Theme.colors["muted.foreground"]
    spacing: 0.25 * Kit.Theme.text_size
    Kit.Icon {
        name: value_element.icon
        color: value_element.color
        width: 14 * Kit.Theme.scale
        height: 14 * Kit.Theme.scale
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        textFormat: Text.PlainText
        text: value_element.text
        color: value_element.color
        font: Kit.Theme.fonts.mono_badge
        anchors.verticalCenter: parent.verticalCenter
    }
}
