import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// Scrolls its content vertically, and horizontally when `horizontal` is set. The content is one
// child item (a Column, a Flow…) whose size is the scrolled size; for vertical scrolling only,
// give it the area's `width`. The mouse wheel (Shift+wheel sideways) and touchpad swipes scroll
// it, and so does dragging the kit's thin scroll bars, which show while there is something to
// scroll. Dragging the content itself does not scroll (as on a desktop: presses and drags belong
// to the content, e.g. dragging cards); set `drag_to_scroll` for touch-style flicking.
//
// Owners that scroll themselves read and write `content_y` / `content_x`, or call scroll_to()
// and ensure_visible(); `flickable` is the Flickable underneath. A view that scrolls on its own
// (a ListView) takes the kit's scroll bar, Kit.ScrollBar.
Item {
    id: area
    default property alias content: flick.flickableData
    property bool horizontal: false
    property bool drag_to_scroll: false
    property alias content_x: flick.contentX
    property alias content_y: flick.contentY
    readonly property real content_width: flick.contentWidth
    readonly property real content_height: flick.contentHeight
    // How far the content scrolls down (0 when it fits).
    readonly property real max_y: Math.max(0, flick.contentHeight - flick.height)
    readonly property real max_x: Math.max(0, flick.contentWidth - flick.width)
    readonly property alias flickable: flick
    // The content item (the first child).
    readonly property Item body: flick.contentItem.children.length > 0 ? flick.contentItem.children[0] : null

    // Scrolls so that `y` of the content is at the top, kept inside the scrollable range.
    function scroll_to(y) {
        flick.contentY = Math.max(0, Math.min(y, area.max_y))
    }
    function scroll_to_x(x) {
        flick.contentX = Math.max(0, Math.min(x, area.max_x))
    }
    // One wheel or touchpad event along one axis: a touchpad gives pixels, a mouse wheel eighths
    // of a degree (120 a notch) that scroll the desktop's lines of 20 px each. Shift turns the
    // vertical wheel sideways when the area scrolls sideways.
    function scroll_by_wheel(event, orientation) {
        const pixels = event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0
        const line = 20 * Qt.styleHints.wheelScrollLines / 120
        if (orientation === Qt.Horizontal) {
            scroll_to_x(flick.contentX - (pixels ? event.pixelDelta.x : event.angleDelta.x * line))
            return
        }
        const dy = pixels ? event.pixelDelta.y : event.angleDelta.y * line
        if (area.horizontal && (event.modifiers & Qt.ShiftModifier))
            scroll_to_x(flick.contentX - dy)
        else
            scroll_to(flick.contentY - dy)
    }
    // The least scrolling that shows the content from `top` to `bottom` (the top wins when the
    // range is taller than the area).
    function ensure_visible(top, bottom) {
        if (bottom > flick.contentY + flick.height)
            scroll_to(bottom - flick.height)
        if (top < flick.contentY)
            scroll_to(top)
    }

    clip: true
    implicitWidth: body ? body.implicitWidth : 0
    implicitHeight: body ? body.implicitHeight : 0

    WheelHandler {
        objectName: area.objectName.length > 0 ? area.objectName + "-wheel" : ""
        enabled: !area.drag_to_scroll
        orientation: Qt.Vertical
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        target: null
        onWheel: (event) => area.scroll_by_wheel(event, Qt.Vertical)
    }
    WheelHandler {
        enabled: area.horizontal && !area.drag_to_scroll
        orientation: Qt.Horizontal
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        target: null
        onWheel: (event) => area.scroll_by_wheel(event, Qt.Horizontal)
    }

    Flickable {
        id: flick
        objectName: area.objectName.length > 0 ? area.objectName + "-flickable" : ""
        anchors.fill: parent
        contentWidth: area.horizontal && area.body ? area.body.x + area.body.width : width
        contentHeight: area.body ? area.body.y + area.body.height : 0
        flickableDirection: area.horizontal ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        pixelAligned: true
        // A Flickable that is not interactive ignores the wheel too: the handler below scrolls.
        interactive: area.drag_to_scroll

        T.ScrollBar.vertical: ScrollBar {
            objectName: area.objectName.length > 0 ? area.objectName + "-vbar" : ""
        }
        T.ScrollBar.horizontal: ScrollBar {
            objectName: area.objectName.length > 0 ? area.objectName + "-hbar" : ""
            visible: area.horizontal && size < 1
        }
    }
}
