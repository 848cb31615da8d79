pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The attributes' add menu: the project's other attributes and, for those who manage them, a
// new one.
Column {
    id: menu
    // The panel and the popover that shows the menu; null until the owner hands them over.
    property TaskPanel panel: null
    property Kit.Popover popover: null
    readonly property real s: Kit.Theme.scale
    // "New attribute" was chosen; the owner closes the menu and opens the dialog.
    signal new_attribute_requested()
    padding: 6 * s
    spacing: 4 * s
    Repeater {
        model: menu.panel ? menu.panel.attribute_candidates : null
        AttributeChipItem {
            id: entry
            style: Kit.Theme.fonts.meta_strong
            left_padding: 8 * menu.s
            objectName: "add-attribute-" + entry.attribute.attribute_id
            MouseArea {
                parent: entry
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                // The menu goes first: the toggle rebuilds the entries, this one too.
                onClicked: {
                    const id = entry.attribute.attribute_id
                    const panel = menu.panel
                    menu.popover.dismiss()
                    panel.toggle_attribute(id)
                }
            }
        }
    }
    // Between the attributes and the new one, when there are both.
    Rectangle {
        objectName: "add-attribute-separator"
        visible: menu.panel !== null && menu.panel.can_manage_attributes && menu.panel.attribute_candidates.count > 0
        width: new_attribute.width
        height: 1
        color: Kit.Theme.colors.border
    }
    Kit.SmallButton {
        id: new_attribute
        objectName: "new-attribute"
        visible: menu.panel !== null && menu.panel.can_manage_attributes
        small: true
        icon: "plus"
        text: I18n.texts["task.new_attribute_item"]
        onClicked: menu.new_attribute_requested()
    }
}
