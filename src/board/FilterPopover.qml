pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Board

// The Filters button of the filter bar and its popover "board-filters-popover": the reset, the
// quick filters, the due filter, the people and the attributes. Every control changes the
// board's filters at once; the popover keeps nothing, so reopening it shows the filters as
// they are.
Kit.Popover {
    id: popover
    required property FiltersModel filters
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    popover_id: "board-filters-popover"
    framed: false
    // The content is a file of its own: this file binds its components, which only it may make.
    content: Qt.createComponent(Qt.resolvedUrl("FilterPopoverContent.qml"))

    // The button: "Filters", then " · " and the active count once filters are on.
    Kit.Button {
        objectName: "board-filters"
        height: 32 * popover.s
        radius: height / 2
        icon: "list-filter"
        style: Kit.Theme.fonts.button
        side_padding: 14 * popover.s
        emphasised: popover.filters.activeCount > 0
        text: popover.filters.buttonLabel
    }
    Binding {
        when: popover.panel !== null
        target: popover.panel
        property: "filters"
        value: popover.filters
    }
}
