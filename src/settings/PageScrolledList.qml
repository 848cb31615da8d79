import QtQuick

// A long list inside a page that scrolls as a whole: the item is as high as the whole list, and
// the ListView inside covers only the part of it the page shows, following the page's scroll, so
// only the rows in view are made. The page is the nearest Flickable above; without one every row
// is made. Rows are the delegate's, one under the other as in a Column; the height of the rows
// not made yet is the ListView's estimate from those made (exact for rows of one height).
//
//   PageScrolledList { id: list; width: parent.width; model: section.rows; delegate: Item { width: list.width ... } }
Item {
    id: area
    property alias model: list.model
    property alias delegate: list.delegate
    // The Flickable that scrolls the page this list is in.
    property Flickable page: null

    property bool placing: false
    property bool moved: false

    // Where the list's rows start in the ListView's content. Fixed while the page scrolls, so
    // the rows made stay where they were made whatever the ListView's estimate of the rows not
    // made yet; taken again from the first row whenever that one is made.
    property real start: 0
    // The ListView's end of the list: exact once the last row was made, else its estimate.
    implicitHeight: Math.max(0, list.originY + list.contentHeight - area.start)

    // The part of this item inside the page's view, in this item's own coordinates: edge 0 the
    // top, 1 the bottom.
    function shown(edge) {
        if (!area.page)
            return edge === 0 ? 0 : area.height
        const at = area.mapToItem(area.page.contentItem, 0, 0).y
        const y = area.page.contentY - at + (edge === 0 ? 0 : area.page.height)
        return Math.max(0, Math.min(area.height, y))
    }
    // Puts the ListView over the shown part and scrolls it there. Its rows change the list's
    // height as they are made, which may move the shown part: placed again until it holds.
    function place() {
        if (area.placing) {
            area.moved = true
            return
        }
        area.placing = true
        for (let round = 0; round < 4; ++round) {
            area.moved = false
            const top = area.shown(0)
            list.y = top
            list.height = Math.max(1, area.shown(1) - top)
            // The top of the list in view after a jump from rows made further down: made again
            // from the first row (on the first fill the ListView starts there anyway).
            if (top <= 0 && list.contentItem.children.length > 0 && !list.itemAtIndex(0))
                list.positionViewAtBeginning()
            const first = list.itemAtIndex(0)
            if (first)
                area.start = first.y
            list.contentY = area.start + top
            if (!area.moved)
                break
        }
        area.placing = false
    }
    // The nearest Flickable above; on the way, the items between whose moves move this list in
    // the page are watched.
    property var watched: []
    function find_page() {
        for (const item of area.watched)
            item.yChanged.disconnect(area.place)
        const between = []
        for (let up = area.parent; up; up = up.parent) {
            if (up instanceof Flickable) {
                for (const item of between)
                    item.yChanged.connect(area.place)
                area.watched = between
                return up
            }
            between.push(up)
        }
        area.watched = []
        return null
    }

    Component.onCompleted: {
        area.page = area.find_page()
        area.place()
    }
    onParentChanged: area.page = area.find_page()
    onPageChanged: area.place()
    onHeightChanged: area.place()
    onYChanged: area.place()
    onVisibleChanged: area.place()
    Connections {
        target: area.page
        function onContentYChanged() { area.place() }
        function onHeightChanged() { area.place() }
        function onContentHeightChanged() { area.place() }
    }

    ListView {
        id: list
        width: parent.width
        height: 1
        interactive: false
        // No current row: it would be kept made wherever it is.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        // The rows are made as they come into view; a scroll step makes only the few it shows.
        cacheBuffer: 0
        onOriginYChanged: area.place()
        onCountChanged: area.place()
        onContentYChanged: if (!area.placing && contentY !== area.start + y) area.place()
    }
}
