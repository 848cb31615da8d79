import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The task's column as a button: its chip and a chevron. The kit's menu lists the board's
// columns with a check mark on the current one; picking one (the current one too) asks the host
// to move the task there. Disabled (no menu) for those who may not move tasks. The element id is
// the picker's objectName ("task-status", "zen-status").
MenuPopover {
    id: picker
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    menu_id: picker.objectName
    onBuild: (menu) => picker.panel.fill_status_menu(menu)

    Kit.SmallButton {
        enabled: picker.panel.can_move
        small: true
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * Kit.Theme.text_size
            ColorChip {
                visible: picker.panel.status_id.length > 0
                anchors.verticalCenter: parent.verticalCenter
                id_prefix: picker.objectName
                column_id: picker.panel.status_id
                name: picker.panel.status_name
                color_text: picker.panel.status_color
                is_done: picker.panel.status_done
            }
            Kit.Icon {
                objectName: picker.objectName + "-chevron"
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron-down"
                color: Kit.Theme.colors["muted.foreground"]
                width: 13 * picker.s
                height: 13 * picker.s
            }
        }
    }
}
