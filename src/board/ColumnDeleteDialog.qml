pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The column delete dialog: the column's tasks are moved into another column first (with the
// server's progress), then the empty column may go. It follows the board while it is open.
Kit.Dialog {
    id: dialog
    required property ColumnDelete remover
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "column-delete-dialog"
    title: remover.title
    visible: remover.open
    width: Math.min(parent ? parent.width - 2 * rem : 460 * s, 460 * s)
    onClosed: remover.close()

    // 32 high, fully rounded, 14 either side, a 13/500 label: the kit's pill.
    component Pill: Kit.Button {
        pill: true
    }

    Kit.Label {
        objectName: "column-delete-text"
        visible: dialog.remover.state !== ColumnDelete.Move
        width: parent ? parent.width : 0
        style: Kit.Theme.fonts.row_title
        text: dialog.remover.state === ColumnDelete.Gone ? I18n.texts["board.column_gone"]
            : dialog.remover.state === ColumnDelete.Last ? I18n.texts["board.column_last"]
            : I18n.texts["board.column_empty"]
    }

    Column {
        objectName: "column-move-form"
        visible: dialog.remover.state === ColumnDelete.Move
        width: parent ? parent.width : 0
        spacing: 0.75 * dialog.rem
        Kit.Label {
            objectName: "column-move-hint"
            width: parent.width
            style: Kit.Theme.fonts.row_title
            text: dialog.remover.hint
        }
        Row {
            spacing: 0.5 * dialog.rem
            MenuPopover {
                menu_id: "column-move-target"
                builder: dialog.remover.target_menu()
                Pill {
                    objectName: "column-move-target"
                    text: dialog.remover.target_label
                }
            }
            Pill {
                objectName: "column-move-cancel"
                visible: dialog.remover.running
                text: I18n.texts["common.cancel"]
                onClicked: dialog.remover.cancel_move()
            }
            Pill {
                objectName: "column-move-start"
                visible: !dialog.remover.running
                emphasised: true
                enabled: dialog.remover.move_enabled
                text: I18n.texts["board.column_move"]
                onClicked: dialog.remover.move()
            }
        }
        Kit.ProgressBar {
            objectName: "column-move-progress"
            visible: dialog.remover.running
            width: parent.width
            value: dialog.remover.progress
        }
        Kit.Label {
            objectName: "column-move-progress-text"
            visible: dialog.remover.running
            style: Kit.Theme.fonts.meta
            muted: true
            text: dialog.remover.progress_text
        }
    }

    Row {
        visible: dialog.remover.state !== ColumnDelete.Gone
        anchors.right: parent ? parent.right : undefined
        spacing: 0.5 * dialog.rem
        Pill {
            objectName: "column-delete-close"
            text: I18n.texts["common.close"]
            onClicked: dialog.remover.close()
        }
        Pill {
            objectName: "column-delete"
            danger: true
            enabled: dialog.remover.delete_enabled
            text: I18n.texts["common.delete"]
            onClicked: dialog.remover.remove()
        }
    }
}
