import QtQuick
import Vuro.Kit

// The key hint at the end of a menu row (PopupMenuRow.qml makes it only for an action that has
// one), at the menu's hint margin and size.
Item {
    id: hint
    required property PopupMenuRow row
    implicitWidth: hint.row.menu.hint_margin + hint_text.implicitWidth
    implicitHeight: hint_text.implicitHeight
    Label {
        id: hint_text
        objectName: "menu-row-hint-" + hint.row.index
        x: hint.row.menu.hint_margin
        text: hint.row.hint
        wrapMode: Text.NoWrap
        textFormat: Text.PlainText
        font.pixelSize: hint.row.menu.hint_size
        color: Theme.colors["muted.foreground"]
    }
}
