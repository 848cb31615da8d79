import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// Scrolls its content vertically, and horizontally when `horizontal` is set. The content is one
// child item (a Column, a Flow…) whose size is the scrolled size; for vertical scrolling only,
// give it the area's `width`. Mouse wheel and touchpad scroll it; the kit's thin
// scroll bars show while there is something to scroll.
//
// Owners that scroll themselves read and write `content_y` / `content_x`, or call scroll_to()
// and ensure_visible(); `flickable` is the Flickable underneath. A view that scrolls on its own
// (a ListView) takes the kit's scroll bar as
//
//   ListView { T.ScrollBar.vertical: Kit.ScrollArea.Bar {} }
Item {
    id: area
    default property alias content: flick.flickableData
    property bool horizontal: false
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
    // The least scrolling that shows the content from `top` to `bottom` (the top wins when the
    // range is taller than the area).
    function ensure_visible(top, bottom) {
        if (bottom > flick.contentY + flick.height)
            scroll_to(bottom - flick.height)
        if (top < flick.contentY)
            scroll_to(top)
    }

    // The kit's scroll bar, also used by the multi-line input and by lists.
    component Bar: T.ScrollBar {
        id: bar
        padding: 2
        minimumSize: 0.1
        visible: size < 1
        implicitWidth: vertical ? Theme.text_size * 0.625 : 0
        implicitHeight: vertical ? 0 : Theme.text_size * 0.625
        contentItem: Rectangle {
            implicitWidth: Theme.text_size * 0.375
            implicitHeight: Theme.text_size * 0.375
            radius: Math.min(width, height) / 2
            color: Theme.color(bar.hovered || bar.pressed ? "scrollbar.thumb.hover.background"
                                                         : "scrollbar.thumb.background", Theme.revision)
        }
        background: Rectangle {
            color: Theme.color("scrollbar.background", Theme.revision)
        }
    }

    clip: true
    implicitWidth: body ? body.implicitWidth : 0
    implicitHeight: body ? body.implicitHeight : 0

    Flickable {
        id: flick
        objectName: area.objectName.length > 0 ? area.objectName + "-flickable" : ""
        anchors.fill: parent
        contentWidth: area.horizontal && area.body ? area.body.x + area.body.width : width
        contentHeight: area.body ? area.body.y + area.body.height : 0
        flickableDirection: area.horizontal ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        pixelAligned: true

        T.ScrollBar.vertical: Bar {
            objectName: area.objectName.length > 0 ? area.objectName + "-vbar" : ""
        }
        T.ScrollBar.horizontal: Bar {
            objectName: area.objectName.length > 0 ? area.objectName + "-hbar" : ""
            visible: area.horizontal && size < 1
        }
    }
}
