import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The key hints under a delete confirmation: Enter deletes, Escape cancels. The dialog that
// holds the row acts on the keys.
Row {
    id: hints
    readonly property real rem: Kit.Theme.text_size
    spacing: rem * 0.375

    Kit.KeyHint {
        objectName: "delete-hint-enter"
        anchors.verticalCenter: parent.verticalCenter
        binding: "enter"
        text_size: hints.rem * 0.75
    }
    Kit.Label {
        anchors.verticalCenter: parent.verticalCenter
        text: I18n.texts["common.delete"]
        muted: true
        style: Kit.Theme.fonts.meta
        wrapMode: Text.NoWrap
    }
    Kit.KeyHint {
        objectName: "delete-hint-escape"
        anchors.verticalCenter: parent.verticalCenter
        binding: "escape"
        text_size: hints.rem * 0.75
    }
    Kit.Label {
        anchors.verticalCenter: parent.verticalCenter
        text: I18n.texts["common.cancel"]
        muted: true
        style: Kit.Theme.fonts.meta
        wrapMode: Text.NoWrap
    }
}
