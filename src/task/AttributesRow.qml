pragma ComponentBehavior: Bound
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

    Repeater {
        model: row.panel.attributes
        AttributeChipItem {
            id: chip
            style: Kit.Theme.fonts.meta_strong
            // The attribute chip's own 8 on both sides (not the card's 7); the remove button
            // brings its own room, so a removable chip keeps only 2 on the right.
            left_padding: 8 * row.s
            right_padding: row.panel.can_attributes ? 2 * row.s : 8 * row.s
            Kit.SmallButton {
                objectName: "unset-" + chip.attribute.attribute_id
                visible: row.panel.can_attributes
                icon: "close"
                text_color: chip.text_color
                tooltip: I18n.texts["task.remove_attribute"]
                onClicked: row.panel.toggle_attribute(chip.attribute.attribute_id)
            }
        }
    }
    Kit.Popover {
        id: adder
        visible: row.panel.can_attributes
                 && (row.panel.can_manage_attributes || row.panel.attribute_candidates.count > 0)
        popover_id: "add-attribute-menu"
        // A component of its own file: this file binds its components, which only it may make.
        content: Qt.createComponent(Qt.resolvedUrl("AddAttributeMenu.qml"))
        Kit.SmallButton {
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
        font: Kit.Theme.fonts.caption
    }
    // The popover makes the menu in its own file, so the menu gets the panel and the popover from here.
    Binding {
        when: adder.panel !== null
        target: adder.panel
        property: "panel"
        value: row.panel
    }
    Binding {
        when: adder.panel !== null
        target: adder.panel
        property: "popover"
        value: adder
    }
    Connections {
        target: adder.panel as AddAttributeMenu
        function onNew_attribute_requested() {
            adder.dismiss()
            row.new_attribute_requested()
        }
    }
}
