import QtQuick
import QtQuick.Templates as T
import Vuro.Kit as Kit
import Vuro.App

// Draws the context menu that a host holds: at its window position, kept 8 × scale inside the
// window, above everything else. A press outside it or Escape dismisses it.
Item {
    id: view
    required property ContextMenuHost host

    T.Popup {
        id: popup
        parent: T.Overlay.overlay
        z: 100
        padding: 0
        margins: -1
        implicitWidth: contentWidth + leftPadding + rightPadding
        implicitHeight: contentHeight + topPadding + bottomPadding
        focus: true
        modal: false
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        readonly property point spot: Dropdown.place_context_menu(
            view.host ? view.host.position : Qt.point(0, 0), Qt.size(implicitWidth, implicitHeight),
            Qt.size(parent ? parent.width : 0, parent ? parent.height : 0), Kit.Theme.scale)
        x: spot.x
        y: spot.y
        background: null
        contentItem: DropIn {
            element_id: view.host ? view.host.element_id : ""
            bezier: [0.05, 0.7, 0.1, 1.0, 1, 1]  // cubic-bezier(0.05, 0.7, 0.1, 1.0)
            Kit.PopupMenu {
                menu: view.host ? view.host.menu : null
            }
        }
        onClosed: if (view.host) view.host.close()
    }

    function follow() {
        if (view.host && view.host.open) popup.open()
        else popup.close()
    }
    Connections {
        target: view.host
        function onChanged() { view.follow() }
    }
    Component.onCompleted: follow()
}
