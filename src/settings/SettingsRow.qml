import QtQuick
import Vuro.Kit as Kit

// A settings row: the label with an optional muted hint under it on the left, taking the free
// width, and the control (a switch, a choice, a button or a value) on the right at its natural
// width, centred on the row. The control is the row's child.
//
//   SettingsRow {
//       label: I18n.texts["settings.theme"]
//       ChoicePills { prefix: "theme"; ... }
//   }
Item {
    id: row
    property string label
    property string hint
    default property alias control: holder.data
    readonly property real rem: Kit.Theme.text_size

    width: parent ? parent.width : implicitWidth
    implicitWidth: texts.implicitWidth + rem + holder.implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, holder.implicitHeight)

    Column {
        id: texts
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, row.width - holder.width - row.rem)
        spacing: 0.125 * row.rem
        Kit.Label {
            objectName: row.objectName.length > 0 ? row.objectName + "-label" : ""
            width: parent.width
            text: row.label
            style: Kit.Theme.fonts.small
        }
        Kit.Label {
            objectName: row.objectName.length > 0 ? row.objectName + "-hint" : ""
            width: parent.width
            visible: row.hint.length > 0
            text: row.hint
            style: Kit.Theme.fonts.detail
            muted: true
        }
    }
    Row {
        id: holder
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
    }
}
