import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The open panel of a MenuPopover (the kit's popover makes it): the menu its owner renders for
// this opening, dropping in.
DropIn {
    id: content
    // The owner's menu state; null until the owner hands it over.
    property OpenedMenu opened: null
    element_id: "menu-drop-in"
    Kit.PopupMenu {
        menu: content.opened !== null ? content.opened.render_menu() : null
    }
}
