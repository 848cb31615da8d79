pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The dialog of a new or edited attribute: name, description, a live preview, the twelve
// colour pairs, Cancel and Create (Save).
Kit.Dialog {
    id: dialog
    required property AttributeForm form
    objectName: "attribute-dialog"
    title: form.title
    width: 420 * Kit.Theme.scale

    Connections {
        target: dialog.form
        function onFinished() { dialog.close() }
    }
    Kit.TextInput {
        id: name_input
        objectName: "attribute-name"
        width: parent.width
        height: 40 * Kit.Theme.scale
        placeholder: I18n.texts["task.attribute_name"]
        text: dialog.form.name
        onTextChanged: dialog.form.name = text
        onAccepted: dialog.form.save()
        Component.onCompleted: forceActiveFocus()
    }
    Kit.TextInput {
        objectName: "attribute-description"
        width: parent.width
        height: 40 * Kit.Theme.scale
        placeholder: I18n.texts["task.attribute_description"]
        text: dialog.form.description
        onTextChanged: dialog.form.description = text
    }
    Rectangle {
        objectName: "attribute-preview"
        readonly property var fill: Swatches.parse(dialog.form.color)
        readonly property var ink: Swatches.parse(dialog.form.text_color)
        width: preview_text.implicitWidth + 16 * Kit.Theme.scale
        height: preview_text.implicitHeight + 4 * Kit.Theme.scale
        radius: 6 * Kit.Theme.scale
        color: fill !== undefined ? fill : Kit.Theme.colors["secondary.background"]
        Text {
            id: preview_text
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: dialog.form.preview_label
            color: parent.ink !== undefined ? parent.ink : Kit.Theme.colors["secondary.foreground"]
            font: Kit.Theme.fonts.meta_strong
        }
    }
    Flow {
        width: parent.width
        spacing: 0.5 * dialog.rem
        Repeater {
            model: dialog.form.presets
            PresetSwatch {
                selected: dialog.form.selected_preset === index
                onPicked: (i) => dialog.form.pick_preset(i)
            }
        }
    }
    Row {
        anchors.right: parent.right
        spacing: dialog.rem * 0.5
        Kit.Button {
            objectName: "attribute-cancel"
            pill: true
            text: I18n.texts["common.cancel"]
            onClicked: dialog.form.cancel()
        }
        Kit.Button {
            objectName: "attribute-create"
            pill: true
            emphasised: true
            enabled: dialog.form.can_save
            busy: dialog.form.saving
            text: dialog.form.save_label
            onClicked: dialog.form.save()
        }
    }
}
