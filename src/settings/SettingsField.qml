import QtQuick
import Vuro.Kit as Kit

// A labelled form field of the settings: the label, the input (or any content) given as the
// child, then an optional muted hint and an optional error in the danger colour. Fills the
// width it is given.
//
//   SettingsField {
//       label: I18n.texts["profile.name"]; error: section.name_error
//       Kit.TextInput { width: parent.width; ... }
//   }
Column {
    id: field
    property string label
    property string hint
    property string error
    default property alias content: holder.data
    readonly property real rem: Kit.Theme.text_size

    width: parent ? parent.width : implicitWidth
    spacing: 0.375 * rem

    Kit.Label {
        objectName: field.objectName.length > 0 ? field.objectName + "-label" : ""
        width: parent.width
        visible: field.label.length > 0
        text: field.label
        style: Kit.Theme.fonts.detail_medium
        muted: true
    }
    // The control with its hint and error close under it.
    Column {
        width: parent.width
        spacing: 0.25 * field.rem
        Column {
            id: holder
            width: parent.width
        }
        Kit.Label {
            objectName: field.objectName.length > 0 ? field.objectName + "-hint" : ""
            width: parent.width
            visible: field.hint.length > 0
            text: field.hint
            style: Kit.Theme.fonts.meta
            muted: true
        }
        Kit.Label {
            objectName: field.objectName.length > 0 ? field.objectName + "-error" : ""
            width: parent.width
            visible: field.error.length > 0
            text: field.error
            style: Kit.Theme.fonts.detail
            color: Kit.Theme.colors["danger.background"]
        }
    }
}
