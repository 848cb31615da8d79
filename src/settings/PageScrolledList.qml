import QtQuick

// A long list inside a page that scrolls as a whole: the item is as high as the whole list, and
// the ListView inside covers only the part of it the page shows, following the page's scroll, so
// only the rows in view (and a little around) are made. The page is the nearest Flickable above;
// without one every row is made. Rows are the delegate's, one under the other, as in a Column.
//
//   PageScrolledList { width: parent.width; model: section.rows; delegate: Item { ... } }
Item {
    id: area
    property alias model: list.model
    property alias delegate: list.delegate
    // The Flickable that scrolls the page this list is in.
    property Item page: null

    // Rows made beyond the visible part on each side, so a scroll step finds them ready.
    readonly property real margin: 400

    // The part of this item inside the page's view, in this item's own coordinates.
    readonly property real shown_top: area.bounds(0)
    readonly property real shown_bottom: area.bounds(1)

    implicitHeight: list.contentHeight

    function bounds(edge) {
        if (!area.page || !area.page.contentItem)
            return edge === 0 ? 0 : area.height
        // Read for their changes: the page's scroll, its size and this item's place in it.
        const scrolled = area.page.contentY, seen = area.page.height
        void area.page.contentHeight
        void area.y
        const at = area.mapToItem(area.page.contentItem, 0, 0).y
        const y = edge === 0 ? scrolled - at : scrolled + seen - at
        return Math.max(0, Math.min(area.height, y))
    }
    function find_page() {
        for (let up = area.parent; up; up = up.parent) {
            if (up.flickableDirection !== undefined && up.contentItem !== undefined)
                return up
        }
        return null
    }
    // The list shows from the visible top on; its rows start at its origin.
    function follow() { list.contentY = list.originY + list.y }

    Component.onCompleted: area.page = area.find_page()
    onParentChanged: area.page = area.find_page()

    ListView {
        id: list
        width: parent.width
        y: area.shown_top
        height: Math.max(1, area.shown_bottom - area.shown_top)
        interactive: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: area.margin
        reuseItems: false
        onYChanged: area.follow()
        onOriginYChanged: area.follow()
        onCountChanged: area.follow()
        onContentYChanged: if (contentY !== originY + y) area.follow()
    }
}
