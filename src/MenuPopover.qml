import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// Loaders here make inline components in a context of their own, which Qt 6.4 refuses for bound
// components (ComponentBehavior: Bound); the few lines inside them that read this file's ids are
// marked for the linter.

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
    content: Component {
        DropIn {
            element_id: "menu-drop-in"
            Kit.PopupMenu {
                menu: opened.render_menu() // qmllint disable unqualified
            }
        }
    }
    // A press outside or Escape closed the popover: the menu is dismissed with it.
    onClosed: opened.dismiss()
}
