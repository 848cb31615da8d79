import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The task's attributes as chips (removable by those who may edit them) and the add button,
// whose menu lists the project's other attributes and, for those who manage them, a new one.
Flow {
    id: row
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    signal new_attribute_requested()
    objectName: "task-attributes"
    spacing: 0.375 * Kit.Theme.text_size

    // The chips' delegates read this file's ids too: the file cannot bind its components, since
    // the popover below makes its content elsewhere.
    // qmllint disable unqualified
    Repeater {
        model: row.panel.attributes
        AttributeChipItem {
            id: chip
            font_size: 12
            right_padding: row.panel.can_attributes ? 2 * row.s : 7 * row.s
            SmallButton {
                objectName: "unset-" + chip.attribute.attribute_id
                visible: row.panel.can_attributes
                icon: "x"
                text_color: chip.text_color
                tooltip: I18n.texts["task.remove_attribute"]
                onClicked: row.panel.toggle_attribute(chip.attribute.attribute_id)
            }
        }
    }
    // qmllint enable unqualified
    Kit.Popover {
        id: adder
        visible: row.panel.can_attributes
                 && (row.panel.can_manage_attributes || row.panel.attribute_candidates.count > 0)
        popover_id: "add-attribute-menu"
        // The popover's content is made by the kit's popover, outside this file: it reads this file's ids.
        // qmllint disable unqualified
        content: Component {
            Column {
                padding: 6 * row.s
                spacing: 4 * row.s
                Repeater {
                    model: row.panel.attribute_candidates
                    AttributeChipItem {
                        id: entry
                        font_size: 12
                        objectName: "add-attribute-" + entry.attribute.attribute_id
                        MouseArea {
                            parent: entry
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            // The menu goes first: the toggle rebuilds the entries, this one too.
                            onClicked: {
                                const id = entry.attribute.attribute_id
                                const panel = row.panel
                                adder.dismiss()
                                panel.toggle_attribute(id)
                            }
                        }
                    }
                }
                // Between the attributes and the new one, when there are both.
                Rectangle {
                    objectName: "add-attribute-separator"
                    visible: row.panel.can_manage_attributes && row.panel.attribute_candidates.count > 0
                    width: new_attribute.width
                    height: 1
                    color: Kit.Theme.colors.border
                }
                SmallButton {
                    id: new_attribute
                    objectName: "new-attribute"
                    visible: row.panel.can_manage_attributes
                    small: true
                    icon: "plus"
                    text: I18n.texts["task.new_attribute_item"]
                    onClicked: {
                        adder.dismiss()
                        row.new_attribute_requested()
                    }
                }
            }
        }
        // qmllint enable unqualified
        SmallButton {
            objectName: "add-attribute"
            small: true
            icon: "plus"
            tooltip: I18n.texts["task.add_attribute"]
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: !row.panel.can_attributes && row.panel.attributes.count === 0
        text: "—"
        color: Kit.Theme.colors["muted.foreground"]
        font.pixelSize: 13 * row.s
    }
}
