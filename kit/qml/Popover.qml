import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// A floating panel opened by a click on its trigger, the popover's child (the trigger keeps its
// own size; anchor it to fill the popover to follow it). The panel goes below the trigger, or
// above it when there is no room below, and stays inside the window. Escape, a press outside
// the panel and the trigger, or dismiss() close it; the trigger then gets the focus back.
//
//   Popover {
//       popover_id: "popover:filters"
//       content: Component { PopupMenu { menu: … } }
//       Button { text: "Filters" }
//   }
Item {
    id: popover
    // The objectName of the panel while it is open.
    property string popover_id
    // What the panel shows; made when it opens and destroyed when it closes.
    property Component content
    // false: the content draws its own panel (a menu, a styled panel).
    property bool framed: true
    property real gap: 4 * Theme.scale
    property real margin: 8 * Theme.scale
    default property alias trigger_data: trigger_slot.data
    readonly property Item trigger: trigger_slot.children.length > 0 ? trigger_slot.children[0] : null
    readonly property bool open: popup.visible
    readonly property Item panel: panel_loader.item as Item
    signal opened()
    signal closed()

    function show() { popup.open() }
    function dismiss() { popup.close() }
    function toggle() { if (popup.visible) popup.close(); else popup.open() }

    implicitWidth: trigger ? trigger.implicitWidth : 0
    implicitHeight: trigger ? trigger.implicitHeight : 0

    Item {
        id: trigger_slot
        anchors.fill: parent
    }
    Connections {
        target: popover.trigger
        ignoreUnknownSignals: true
        function onClicked() { popover.toggle() }
    }

    T.Popup {
        id: popup
        // Parented to the trigger, so that a press on the trigger is not "outside": the click
        // that follows toggles the popover instead of closing and opening it again.
        parent: popover.trigger ? popover.trigger : popover
        padding: 0
        margins: -1
        implicitWidth: contentWidth + leftPadding + rightPadding
        implicitHeight: contentHeight + topPadding + bottomPadding
        focus: true
        modal: false
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

        // Placed in window coordinates, then given relative to the trigger.
        readonly property point spot: {
            const window_width = popover.Window.width
            const window_height = popover.Window.height
            if (!visible || !popup.parent) return Qt.point(0, popover.height + popover.gap)
            const anchor = popup.parent.mapToItem(null, 0, 0, popup.parent.width, popup.parent.height)
            const placed = PopoverPlacement.place(anchor, Qt.size(implicitWidth, implicitHeight),
                                                  Qt.size(window_width, window_height), popover.margin, popover.gap)
            return Qt.point(placed.x - anchor.x, placed.y - anchor.y)
        }
        x: spot.x
        y: spot.y

        background: PopoverFrame {
            visible: popover.framed
        }
        contentItem: Loader {
            id: panel_loader
            objectName: popover.popover_id
            active: popup.visible
            focus: true
            sourceComponent: popover.content
        }

        onOpened: popover.opened()
        onClosed: {
            if (popover.trigger) popover.trigger.forceActiveFocus()
            popover.closed()
        }
    }
}
