pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App
import Vuro.Card

// The task's activity: the title with the number of entries, the filter chips when there is
// something to choose, and the timeline (two placeholders while the task loads).
Column {
    id: view
    required property ActivityView activity
    // The area the user sees of the activity: probes measure entries against it.
    property Item viewport: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "activity"
    spacing: rem

    // Rows far outside the panel's viewport are not made (the panel's scroll, not the list,
    // moves the view, so the list itself would make every row): the band of the list in view,
    // widened by a screen on either side.
    property real band_top: -1e9
    property real band_bottom: 1e9
    function place_band() {
        const scroll = view.viewport as Flickable
        if (scroll === null) return
        const top = list.mapToItem(scroll.contentItem, 0, 0).y
        const margin = Math.max(600 * view.s, scroll.height)
        view.band_top = scroll.contentY - top - margin
        view.band_bottom = scroll.contentY + scroll.height - top + margin
        view.place_rows()
    }
    // The rows made now; each row adds and removes itself as its nearness changes.
    property var near_rows: []
    // Places again only the rows that can change: those made now, and those in the band. A
    // scroll step or a row changing height thus looks at a band's worth of rows, not at all.
    function place_rows() {
        const made = view.near_rows.slice()
        for (const row of made) {
            if (row) row.place()
        }
        const count = list.count
        if (count === 0) return
        const first = Math.max(0, view.row_at(view.band_top, count) - 1)
        const last = Math.min(count - 1, view.row_at(view.band_bottom, count - 1) + 1)
        for (let index = first; index <= last; ++index) {
            const row = list.itemAtIndex(index) as ActivityEntry
            if (row) row.place()
        }
    }
    // The index of the row at `y` in the list (the next one in the spacing between two rows),
    // or `past_end` below the last.
    function row_at(y: real, past_end: int): int {
        if (y <= 0) return 0
        let index = list.indexAt(0, y)
        if (index < 0) index = list.indexAt(0, y + list.spacing + 1)
        return index < 0 ? past_end : index
    }
    Connections {
        target: view.viewport as Flickable
        function onContentYChanged() { view.place_band() }
        function onHeightChanged() { view.place_band() }
        function onContentHeightChanged() { view.place_band() }
    }
    Component.onCompleted: {
        place_band()
        start_pin()
    }

    // A comment arriving grows into place frame by frame.
    FrameAnimation {
        running: view.activity.arriving
        onTriggered: view.activity.frame()
    }

    // The timeline opens on its first new entry: the panel scrolls so that the "New" mark stands
    // at the top, and keeps it there while the rows above are made and change their heights,
    // until the user scrolls.
    property bool pinning: false
    property real pinned_y: -1
    function focus_row() {
        if (view.activity.focus_key === "") return null
        const index = view.activity.row_index("new:" + view.activity.focus_key)
        return index < 0 ? null : list.itemAtIndex(index)
    }
    function start_pin() {
        if (!view.activity.scroll_focus || !view.activity.load_state.ready || (view.viewport as Flickable) === null) return
        view.activity.focus_scrolled()
        view.pinning = true
        view.pin()
    }
    function pin() {
        const scroll = view.viewport as Flickable
        const target = view.focus_row()
        if (!view.pinning || scroll === null || target === null) return
        const top = target.mapToItem(scroll.contentItem, 0, 0).y - 0.5 * view.rem
        const room = Math.max(0, scroll.contentHeight - scroll.height)
        // On a whole pixel: the scroll rounds its position as its content changes height, and
        // would otherwise move against the pin on every change.
        view.pinned_y = Math.max(0, Math.min(Math.round(top), Math.floor(room)))
        scroll.contentY = view.pinned_y
    }
    Connections {
        target: view.activity
        function onChanged() { view.start_pin() }
    }
    Connections {
        target: view.viewport as Flickable
        enabled: view.pinning
        // Moved by anything but the pin (the user, the composer's caret): the pin ends.
        function onContentYChanged() {
            const scroll = view.viewport as Flickable
            if (Math.abs(scroll.contentY - view.pinned_y) > 0.5) view.pinning = false
        }
        function onContentHeightChanged() { view.pin() }
        function onHeightChanged() { view.pin() }
    }

    Row {
        spacing: 0.5 * view.rem
        Text {
            textFormat: Text.PlainText
            text: I18n.texts["task.activity"]
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.subheading
        }
        Text {
            objectName: "activity-count"
            textFormat: Text.PlainText
            anchors.baseline: parent.children[0].baseline
            text: String(view.activity.total)
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.detail
        }
    }
    Flow {
        objectName: "activity-filters"
        visible: view.activity.chips.count > 0
        width: view.width
        spacing: 0.25 * view.rem
        Repeater {
            model: view.activity.chips
            delegate: Kit.SmallButton {
                id: filter_chip
                required property int kind
                required property string name
                required property string label
                readonly property bool current: kind === view.activity.filter
                objectName: "filter-" + name
                text: label
                text_color: current ? Kit.Theme.colors["primary.foreground"] : Kit.Theme.colors.foreground
                base_color: current ? Kit.Theme.colors["primary.background"] : "transparent"
                onClicked: view.activity.set_filter(filter_chip.kind)
            }
        }
    }
    Column {
        // Until the task is loaded in full; a failed load is shown by the panel.
        visible: !view.activity.load_state.ready
        width: view.width
        spacing: 0.75 * view.rem
        Kit.Skeleton { objectName: "activity-skeleton"; width: 140 * view.s; height: 18 * view.s }
        Kit.Skeleton { width: view.width; height: 56 * view.s }
    }
    ListView {
        id: list
        objectName: "activity-list"
        visible: view.activity.load_state.ready
        width: view.width
        height: contentHeight
        interactive: false
        spacing: 0.75 * view.rem
        model: view.activity.model
        // Every row exists: the panel's scroll, not this list, moves the view.
        cacheBuffer: 1000000
        delegate: ActivityEntry {
            id: row
            width: list.width
            height: implicitHeight
            // Set by the handlers below, not bound: a row's height follows whether it is made,
            // and its place follows the heights above it. A made row is kept until it lies half
            // a band beyond the band, so a row on the edge does not flip while the layout settles.
            near: false
            activity: view.activity
            viewport: view.viewport
            function place() {
                const slack = row.near ? (view.band_bottom - view.band_top) / 2 : 0
                const near = row.y + row.height >= view.band_top - slack && row.y <= view.band_bottom + slack
                if (near === row.near) return
                row.near = near
                const made = view.near_rows.indexOf(row)
                if (near && made < 0) view.near_rows.push(row)
                else if (!near && made >= 0) view.near_rows.splice(made, 1)
            }
            // The rows' places change with the heights above them, and so does the list's
            // height: the view places the rows that can change then (place_rows), not each row
            // on its own move.
            Component.onCompleted: {
                row.place()
                if (view.pinning) view.pin()
            }
            Component.onDestruction: {
                const made = view.near_rows?.indexOf(row) ?? -1
                if (made >= 0) view.near_rows.splice(made, 1)
            }
        }
    }
}
