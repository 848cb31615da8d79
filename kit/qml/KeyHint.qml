pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit

// A key hint: one small key cap per key, monospace text in the muted colours. Give a binding of
// the keymap ("secondary-=" shows "Ctrl" "="), an action (its first binding) or the keys as words.
//
//   KeyHint { binding: "shift-enter" }
//   KeyHint { keys: ["Esc"]; text_color: Theme.colors["muted.foreground"] }
Row {
    id: hint
    property string binding
    property string action
    property var keys: binding.length > 0 ? KeyHints.keys(binding)
                       : action.length > 0 ? KeyHints.keys_for_action(action) : []
    property real text_size: 12 * Theme.scale
    property color text_color: Theme.colors["muted.foreground"]
    property color fill: Theme.colors["muted.background"]
    property color border_color: Theme.colors.border

    spacing: 3 * Theme.scale

    Repeater {
        model: hint.keys
        Rectangle {
            required property int index
            required property string modelData
            objectName: hint.objectName + "-key-" + index
            implicitWidth: Math.max(key_text.implicitWidth + Theme.text_size * 0.375 * 2, implicitHeight)
            implicitHeight: key_text.implicitHeight + 4 * Theme.scale
            width: implicitWidth
            height: implicitHeight
            radius: 5 * Theme.scale
            color: hint.fill
            border.width: 1
            border.color: hint.border_color
            Text {
                id: key_text
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: parent.modelData
                color: hint.text_color
                font.family: Theme.mono_family
                font.pixelSize: hint.text_size
            }
        }
    }
}
