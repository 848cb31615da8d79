import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The profile's input-and-button row: a labelled input taking the free width and the "Change"
// pill beside it, their bottoms aligned. `value` is what the section holds; typing reports
// typed(text), the button change().
Item {
    id: row
    property string label
    property string input_name
    property string button_name
    property string value
    signal typed(string text)
    signal change()
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    width: parent ? parent.width : implicitWidth
    implicitHeight: field.implicitHeight

    SettingsField {
        id: field
        anchors.left: parent.left
        anchors.right: button.left
        anchors.rightMargin: 0.5 * row.rem
        label: row.label
        Kit.TextInput {
            objectName: row.input_name
            width: parent.width
            implicitHeight: 40 * row.s
            font: Kit.Theme.fonts.small
            text: row.value
            onTextEdited: row.typed(text)
        }
    }
    Kit.Button {
        id: button
        objectName: row.button_name
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        pill: true
        implicitHeight: 40 * row.s
        side_padding: 20 * row.s
        style: Kit.Theme.fonts.label
        text: I18n.texts["settings.change"]
        onClicked: row.change()
    }
}
