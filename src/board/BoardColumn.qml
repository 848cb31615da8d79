pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card

// One kanban column: its header, the composer when it is open here, the card list (only the
// cards near the visible part exist; the rest is space) and the add-task button. It reports its
// list's and its cards' window bounds to the view after layout.
Rectangle {
    id: column
    required property BoardView view
    required property Item page
    required property int index
    required property string column_id
    required property string name
    required property string dot_color
    required property string description
    required property string menu_tooltip
    required property bool is_done
    required property int count
    required property bool loading_more
    required property bool empty
    required property bool all_filtered
    readonly property ColumnCards cards: view.column_cards(column_id)
    readonly property real s: Kit.Theme.scale
    readonly property bool composing: view.composer.column === column_id
    // The page's column menu (its form and delete dialog) and the look of a column drag.
    readonly property ColumnMenu menu: (page as BoardPage).column_menu
    readonly property ColumnDragView drag_look: (page as BoardPage).column_drag_look

    objectName: "column-box-" + column_id
    width: 300 * s
    radius: 16 * s
    // The fill is drawn by the pieces below; the column itself draws only the drop highlight.
    color: "transparent"
    // Drawn only while it shows (a transparent border still costs a software frame). The
    // highlight lies over the column's own background, mixed here into one opaque colour: a
    // translucent border this tall would be blended line by line through the raster thread pool
    // on every frame of a scroll.
    border.width: cards.highlight > 0 ? 2 : 0
    border.color: Qt.tint(Appearance.background, Kit.Theme.with_opacity(Kit.Theme.colors["drop_target.background"],
                                                                        Math.max(0, Math.min(1, cards.highlight))))

    // The column's fill, under the highlight (z below zero): two rounded caps and an opaque
    // middle over their inner halves. The software renderer leaves out what an opaque item
    // covers, so neither the page behind a column nor the caps' inner halves are filled on every
    // frame of a scroll, as they are under one rounded (and so not opaque) rectangle.
    Rectangle {
        z: -1
        width: column.width
        height: 2 * column.radius
        radius: column.radius
        color: Appearance.background
    }
    Rectangle {
        z: -1
        y: column.height - height
        width: column.width
        height: 2 * column.radius
        radius: column.radius
        color: Appearance.background
    }
    Rectangle {
        z: -1
        y: column.radius
        width: column.width
        height: Math.max(0, column.height - 2 * column.radius)
        color: Appearance.background
    }
    // The others stand apart around the gap where a held column would land.
    transform: Translate {
        x: {
            if (column.drag_look === null || column.drag_look.held_id === "") return 0
            column.drag_look.revision
            return column.drag_look.offset(column.column_id)
        }
    }

    // The marks over the cards are made the first time there is something to mark (the
    // relatives focus, someone in a task): most columns never show any.
    readonly property bool marks_needed: column.cards.mark_count > 0 || column.cards.relatives_above > 0
                                         || column.cards.relatives_below > 0
    property bool marks_made: false
    function make_marks() {
        if (!marks_needed || marks_made) return
        marks_made = true
        const board_page = column.page as BoardPage
        board_page.make_marks(column)
    }
    onMarks_neededChanged: make_marks()
    Component.onCompleted: make_marks()

    function record() {
        const p = list.mapToItem(null, 0, 0)
        view.layout.record_list_area(column_id, p.x, p.y, list.width, list.height, list.contentY, list.contentHeight)
    }
    Connections {
        target: column.page
        function onRelayout() { column.record() }
    }
    Connections {
        target: column.cards
        function onScroll_requested() { list.contentY = column.cards.scroll_y }
    }

    Item {
        id: header
        objectName: column.view.may_manage ? "column-" + column.column_id : ""
        width: column.width
        height: header_view.implicitHeight

        ColumnHeader {
            id: header_view
            width: parent.width
            column_id: column.column_id
            name: column.name
            dot_color: column.dot_color
            description: column.description
            is_done: column.is_done
            count: column.count

            MenuPopover {
                visible: column.view.may_manage && column.menu !== null
                menu_id: "column-menu-" + column.column_id
                builder: column.menu ? column.menu.builder(column.column_id) : null
                Kit.SmallButton {
                    objectName: "column-menu-" + column.column_id
                    small: true
                    icon: "ellipsis"
                    text_color: Kit.Theme.colors["muted.foreground"]
                    tooltip: column.menu_tooltip
                }
            }
        }

        // The part of the header that holds the column: all of it but the menu trigger, so a
        // press there stays the trigger's however far the pointer moves.
        Item {
            anchors.fill: parent
            anchors.rightMargin: column.view.may_manage ? 44 * column.s : 0
            DragHandler {
                id: column_drag
                enabled: column.view.may_manage
                target: null
                // Only the start: the held column leaves the row with this header, so the page's
                // drag look follows the pointer and the release from there on.
                onActiveChanged: {
                    if (!active) return
                    const grab = header.mapToItem(column, centroid.pressPosition.x, centroid.pressPosition.y)
                    column.view.drag.start_column_drag(column.column_id, grab.x, grab.y)
                }
            }
            HoverHandler {
                enabled: column.view.may_manage
                cursorShape: Qt.OpenHandCursor
            }
        }
    }

    Loader {
        id: composer_slot
        anchors.top: header.bottom
        x: 8 * column.s
        width: column.width - 16 * column.s
        active: column.composing
        height: active ? implicitHeight + 8 * column.s : 0
        // A file of its own: this file binds its components, which a Loader may not make.
        Component.onCompleted: setSource(Qt.resolvedUrl("TaskComposer.qml"), { view: column.view, column_id: column.column_id })
    }

    Flickable {
        id: list
        objectName: "cards-" + column.column_id
        anchors.top: composer_slot.bottom
        anchors.bottom: add_button.top
        x: 8 * column.s
        width: column.width - 16 * column.s
        contentHeight: column.cards.content_height
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: column.record()
        onHeightChanged: column.record()
        onContentHeightChanged: column.record()
        Component.onCompleted: column.record()

        Kit.Label {
            objectName: "empty-" + column.column_id
            visible: (column.empty || column.all_filtered) && opacity > 0
            width: list.width
            y: 4
            height: 72 * column.cards.empty_strength * column.s
            opacity: column.empty ? column.cards.empty_strength : 1
            clip: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            style: Kit.Theme.fonts.small
            muted: true
            text: column.empty ? I18n.texts["board.empty"] : I18n.texts["board.no_matching"]
        }

        Repeater {
            model: column.cards.cards
            delegate: Item {
                id: slot
                required property string task_id
                required property task_card card_data
                required property bool is_done
                required property bool pending
                required property bool fresh
                required property real arrival
                required property bool dragged
                required property bool outside
                required property real slot_y

                objectName: task_id
                visible: !dragged
                y: slot_y
                width: list.width
                // A card that has just arrived grows open from nothing, cut at 180 × scale,
                // and fades in; the view moves the cards below with it.
                height: fresh ? Math.min(card.implicitHeight, 180 * column.s * arrival) + 8 * column.s * arrival
                              : card.implicitHeight + 8 * column.s
                clip: fresh
                // Outside the relatives focus's family the whole slot is faint (its marks too).
                opacity: (pending ? 0.6 : 1) * (fresh ? arrival : 1) * (outside ? 0.38 : 1)
                enabled: !pending
                // Only the height is measured here; the view places the card from its slot, so
                // a slot that moves reports nothing.
                function record() {
                    if (dragged) return
                    const p = slot.mapToItem(null, 0, 0)
                    column.view.layout.record_card(task_id, p.x, p.y, width, card.implicitHeight)
                }
                Component.onCompleted: record()

                TaskCardItem {
                    id: card
                    width: parent.width
                    card_data: slot.card_data
                    onImplicitHeightChanged: slot.record()
                    onPriority_clicked: (p) => column.view.dial.open_at(slot.task_id, p.x, p.y)
                }
                TapHandler {
                    onTapped: column.view.open_task(slot.task_id)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onPressedChanged: if (pressed) {
                        const p = slot.mapToItem(null, point.position.x, point.position.y)
                        column.view.open_card_menu(slot.task_id, p.x, p.y)
                    }
                }
                DragHandler {
                    id: card_drag
                    target: null
                    onActiveChanged: {
                        if (active) {
                            column.view.drag.start_card_drag(slot.task_id, centroid.pressPosition.x, centroid.pressPosition.y)
                        } else {
                            column.view.drag.release((column.page as BoardPage).holds(centroid.scenePosition))
                        }
                    }
                    onCentroidChanged: {
                        if (active) column.view.drag.move(centroid.scenePosition.x, centroid.scenePosition.y)
                    }
                }
                HoverHandler {
                    cursorShape: Qt.OpenHandCursor
                }
            }
        }

        // While a page loads: "…" at 0.75 rem with 0.5 rem above and below.
        Kit.Label {
            objectName: "loading-" + column.column_id
            visible: column.loading_more
            y: column.cards.content_height - 8 * column.s
            width: list.width
            topPadding: 8 * column.s
            bottomPadding: 8 * column.s
            horizontalAlignment: Text.AlignHCenter
            style: Kit.Theme.fonts.meta
            text: "…"
            muted: true
        }
    }
    // A wheel over the list asks for the next page when the list's end is near, and goes on to
    // the list, which scrolls; nothing else asks for pages.
    MouseArea {
        objectName: "cards-wheel-" + column.column_id
        anchors.fill: list
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            wheel.accepted = false
            column.view.list_wheel(column.column_id)
        }
    }

    // The add-task button; an empty strip 8 × scale high while the composer is open here.
    Item {
        id: add_button
        anchors.bottom: parent.bottom
        width: column.width
        height: column.composing ? 8 * column.s : add_task.height + 16 * column.s
        Kit.SmallButton {
            id: add_task
            objectName: "add-" + column.column_id
            visible: !column.composing
            x: 8 * column.s
            y: 8 * column.s
            width: column.width - 16 * column.s
            small: true
            icon: "plus"
            text: I18n.texts["common.add_task"]
            text_color: Kit.Theme.colors["muted.foreground"]
            onClicked: column.view.composer.open(column.column_id)
        }
    }

    // "The task will be marked done": over a done column while a card from another one is
    // held above it, fading with the drop highlight.
    Item {
        objectName: "done-hint-" + column.column_id
        visible: column.cards.done_hint > 0
        y: 52 * column.s
        width: column.width
        height: hint_pill.height
        opacity: column.cards.done_hint
        Rectangle {
            id: hint_pill
            anchors.horizontalCenter: parent.horizontalCenter
            width: hint_row.implicitWidth + 1.5 * Kit.Theme.text_size
            height: hint_row.implicitHeight + 0.5 * Kit.Theme.text_size
            radius: height / 2
            color: Appearance.green
            // Light on the green of the palette, in both themes.
            readonly property color ink: Kit.Theme.colors["board.done_hint.foreground"]
            Row {
                id: hint_row
                anchors.centerIn: parent
                spacing: 0.5 * Kit.Theme.text_size
                Kit.Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "circle-check"
                    width: 14 * column.s
                    height: width
                    color: hint_pill.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: I18n.texts["board.done_hint"]
                    color: hint_pill.ink
                    font: Kit.Theme.fonts.subheading
                }
            }
        }
    }
}
