import QtQuick
import Vuro.Kit as Kit
import Vuro.Card
import Vuro.Task

// A pending account change: its notice on a light accent fill, and the compact cancel button,
// which hands the change's type to the owner.
Rectangle {
    id: row
    required property pending_change_row change
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    signal cancelled(string type)
    implicitHeight: Math.max(notice.implicitHeight, cancel.implicitHeight) + 1.5 * rem
    radius: 10 * s
    color: Kit.Theme.with_opacity(Kit.Theme.colors["sidebar.accent.foreground"], 0.08)
    Text {
        id: notice
        textFormat: Text.PlainText
        x: 0.75 * row.rem
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 2.25 * row.rem - cancel.width
        wrapMode: Text.Wrap
        text: row.change.text
        color: Kit.Theme.colors.foreground
        font: Kit.Theme.fonts.caption
    }
    Kit.SmallButton {
        id: cancel
        objectName: row.change.cancel_id
        anchors.right: parent.right
        anchors.rightMargin: 0.75 * row.rem
        anchors.verticalCenter: parent.verticalCenter
        text: row.change.cancel_label
        onClicked: row.cancelled(row.change.type)
    }
}
