pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit

// Draws a popup menu model in the popover style, as wide as its widest row and at least the
// model's minimum. It takes the keyboard focus when the model asks and hands keys to the model.
PopoverFrame {
    id: root
    property PopupMenuModel menu
    readonly property real padding: menu ? menu.panel_padding : 0
    // The widest row: read from every delegate, so it follows labels and the scale.
    readonly property real natural_width: {
        let widest = 0
        for (let i = 0; i < rows_repeater.count; ++i) {
            const item = rows_repeater.itemAt(i)
            if (item) widest = Math.max(widest, item.natural_width)
        }
        return widest
    }

    objectName: menu ? "popup-menu-" + menu.menu_id : "popup-menu"
    implicitWidth: Math.max(menu ? menu.drawn_min_width : 0, natural_width + 2 * padding)
    implicitHeight: rows.implicitHeight + 2 * padding
    focus: true
    activeFocusOnTab: true

    Keys.onPressed: (event) => { event.accepted = root.menu !== null && root.menu.handle_key(event.key, event.modifiers) }
    // Escape is also a popup's shortcut; the menu closes itself first.
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape && root.menu !== null }

    function take_focus() {
        if (root.menu && root.menu.focus_pending && !root.activeFocus) root.forceActiveFocus()
    }
    onMenuChanged: take_focus()
    Component.onCompleted: take_focus()
    Connections {
        target: root.menu
        function onFocus_requested() { root.take_focus() }
    }

    Column {
        id: rows
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        Repeater {
            id: rows_repeater
            model: root.menu
            delegate: PopupMenuRow {
                menu: root.menu
                width: rows.width
            }
        }
    }
}
