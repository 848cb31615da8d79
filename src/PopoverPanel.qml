import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A popover's panel: the content in a column on the popover style, 0.75 rem inside it, dropping
// in as "popover-drop-in". Used as the content of a Kit.Popover with `framed: false`.
Item {
    id: panel
    default property alias content: column.data
    readonly property real padding: Dropdown.popover_padding

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    DropIn {
        element_id: "popover-drop-in"
        anchors.fill: parent
        Kit.PopoverFrame {
            Column {
                id: column
                x: panel.padding
                y: panel.padding
            }
        }
    }
}
