import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A trigger (the child) that opens a popup menu. The menu is built at every opening, by the
// builder from a view-model and then by the build(menu) handler, and dropped when it is
// dismissed; while it stays open it is kept, whatever re-renders. The open panel is
// "popover:" + menu_id.
Kit.Popover {
    id: root
    required property string menu_id
    property alias builder: opened.builder
    readonly property OpenedMenu opened_menu: OpenedMenu {
        id: opened
        onBuild: (menu) => root.build(menu)
        onDismiss_popover: root.dismiss()
    }
    signal build(var menu)

    popover_id: "popover:" + menu_id
    framed: false
    content: Component { MenuPopoverContent {} }
    // The popover makes the panel in a file of its own, which gets the menu state from here.
    Binding {
        when: root.panel !== null
        target: root.panel
        property: "opened"
        value: opened
    }
    // A press outside or Escape closed the popover: the menu is dismissed with it.
    onClosed: opened.dismiss()
}
