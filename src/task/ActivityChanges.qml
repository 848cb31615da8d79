pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App
import Vuro.Card

// A group of history changes by one actor: who and when, then one row per change with its
// values, its badges and the undo button.
ActivityTimelineRow {
    id: group
    required property ActivityView activity
    required property var entry
    readonly property real rem: Kit.Theme.text_size
    top_padding: 2 * group.s
    lead: ActivityBubble { icon: group.entry.icon }
    Row {
        spacing: 0.5 * group.rem
        Text {
            textFormat: Text.PlainText
            text: group.entry.actor
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.caption_strong
        }
        Text {
            textFormat: Text.PlainText
            visible: text.length > 0
            text: group.entry.time
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.hint
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Repeater {
        model: group.entry.rows
        delegate: Item {
            id: change
            required property var modelData
            objectName: "change-" + modelData.id
            width: parent ? parent.width : 0
            implicitHeight: Math.max(line.implicitHeight, undo.visible ? undo.height : 0)
            Flow {
                id: line
                objectName: "change-line-" + change.modelData.id
                width: parent.width - (undo.visible ? undo.width + 0.5 * group.rem : 0)
                spacing: 0.375 * group.rem
                opacity: change.modelData.reverted ? 0.55 : 1
                Text {
                    textFormat: Text.PlainText
                    text: change.modelData.label
                    color: Kit.Theme.colors["muted.foreground"]
                    font: Kit.Theme.fonts.caption
                }
                Repeater {
                    model: change.modelData.chips
                    delegate: Row {
                        id: chip_row
                        required property var modelData
                        required property int index
                        spacing: 0.375 * group.rem
                        Kit.Icon {
                            objectName: chip_row.index > 0 ? "change-arrow-" + change.modelData.id : ""
                            visible: change.modelData.arrow && chip_row.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12 * Kit.Theme.scale
                            height: width
                            name: "arrow-right"
                            color: Kit.Theme.colors["muted.foreground"]
                        }
                        ActivityChip {
                            max_width: line.width - (change.modelData.arrow && chip_row.index > 0 ? 12 * Kit.Theme.scale + chip_row.spacing : 0)
                            text: chip_row.modelData.text
                            accent: chip_row.modelData.accent
                            struck: chip_row.modelData.struck
                        }
                    }
                }
                ActivityChip {
                    objectName: "change-reverts-" + change.modelData.id
                    visible: change.modelData.reverts
                    badge: true
                    text: I18n.texts["task.revert_badge"]
                }
                ActivityChip {
                    objectName: "change-undone-" + change.modelData.id
                    visible: change.modelData.reverted
                    badge: true
                    text: I18n.texts["task.reverted"]
                }
            }
            Kit.SmallButton {
                id: undo
                objectName: "revert-" + change.modelData.id
                anchors.right: parent.right
                visible: change.modelData.can_undo
                icon: "undo-2"
                tooltip: I18n.texts["task.revert"]
                // The confirmation belongs to the panel: it stays while this row is rebuilt or folded.
                onClicked: group.activity.revert(change.modelData.id)
            }
        }
    }
}
