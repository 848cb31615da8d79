import QtQuick
import Vuro.Kit as Kit

// A code box of the server instructions: the text in the monospace style at 12 px, filling the
// free width and wrapping anywhere, then an icon-only copy button with its tooltip.
Rectangle {
    id: box
    property string code
    property string code_name
    property string copy_name
    property string tooltip
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    signal copy()

    implicitHeight: Math.max(code_label.implicitHeight, copy_button.implicitHeight) + rem
    radius: 8 * s
    color: Kit.Theme.colors["muted.background"]

    Kit.Label {
        id: code_label
        objectName: box.code_name
        x: 0.75 * box.rem
        anchors.verticalCenter: parent.verticalCenter
        width: box.width - x - copy_button.width - 0.5 * box.rem - 0.25 * box.rem
        text: box.code
        textFormat: Text.PlainText
        style: Kit.Theme.fonts.mono_meta
        wrapMode: Text.WrapAnywhere
    }
    Kit.Button {
        id: copy_button
        objectName: box.copy_name
        anchors.right: parent.right
        anchors.rightMargin: 0.25 * box.rem
        anchors.verticalCenter: parent.verticalCenter
        small: true
        ghost: true
        icon: "copy"
        onClicked: box.copy()
        Kit.Tooltip { text: box.tooltip }
    }
}
