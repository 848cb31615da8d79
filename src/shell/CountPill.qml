import QtQuick
import Vuro.Kit as Kit

// A plain counter pill: a number in a small rounded box, as a section heading's trailing element.
Rectangle {
    id: pill
    property string text
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + rem)
    implicitHeight: 22 * s
    radius: height / 2
    color: Kit.Theme.colors["muted.background"]
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: pill.text
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.meta_strong
    }
}
