pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card
import Vuro.Task

// The board page: the filter bar with the view menu, then by load state the loading blocks,
// the failure with its retry, or the board in its mode (kanban columns, list or table); above
// them the drag ghost and the priority dial. A FrameAnimation runs the view's frame passes only
// while the view wants frames.
FocusScope {
    id: page
    required property BoardView view
    readonly property real s: Kit.Theme.scale
    signal relayout()
    // The columns' menu with its form and delete dialog, and the look of a column drag.
    readonly property ColumnMenu column_menu: ColumnMenu { view: page.view }
    readonly property ColumnDragView column_drag_look: ColumnDragView { view: page.view; page: page }
    // The board's notices (a deletion with its Undo) as toasts.
    readonly property BoardNotices notices: BoardNotices { view: page.view }

    objectName: "board-page"
    focus: true
    readonly property RelativesFocus relatives: view.relatives as RelativesFocus
    readonly property bool focus_on: relatives.active
    // Entering the relatives focus takes the keyboard, so that Escape ends it.
    onFocus_onChanged: if (focus_on) page.forceActiveFocus()

    // Whether a window point lies over the board page (a drop there is accepted).
    function holds(scene_point) {
        const p = page.mapFromItem(null, scene_point.x, scene_point.y)
        return p.x >= 0 && p.y >= 0 && p.x < page.width && p.y < page.height
    }
    function record_viewport() {
        const p = content.mapToItem(null, 0, 0)
        // The page begins at the rail's right edge: positions the overlay takes are measured
        // from the window's left edge, where the rail begins.
        view.layout.record_viewport(p.x, p.y, content.width, content.height, page.mapToItem(null, 0, 0).x)
        if (page.Window.window) view.layout.record_window(page.Window.window.width, page.Window.window.height)
        page.relayout()
    }
    onWidthChanged: record_viewport()
    onHeightChanged: record_viewport()
    Component.onCompleted: record_viewport()

    Keys.onEscapePressed: (event) => { event.accepted = page.view.escape() }

    FrameAnimation {
        running: page.view.wants_frame
        onTriggered: page.view.frame()
    }

    FilterBar {
        id: bar
        view: page.view
        width: page.width
    }

    // A component of its own file: this file binds its components, which only it may make.
    readonly property Component column_marks: Qt.createComponent(Qt.resolvedUrl("ColumnMarks.qml"))
    // The relatives marks and the avatars of who is in a task, over a column; each column asks
    // for them the first time it has something to mark.
    function make_marks(column_item) {
        page.column_marks.createObject(column_item, { view: page.view, column_id: column_item.column_id })
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // While the board loads, one card with every part is made out of sight (and dropped
        // with the data): the first use of each of its parts costs far more than the next ones,
        // and the frame that shows the board should not pay for it.
        Loader {
            active: page.view.load_state.loading
            visible: false
            width: 284 * page.s
            // A file of its own: this file binds its components, which a Loader may not make.
            Component.onCompleted: setSource(Qt.resolvedUrl("SampleCard.qml"), { view: page.view })
        }

        Row {
            objectName: "board-loading"
            visible: page.view.load_state.loading
            x: 16 * page.s
            spacing: 12 * page.s
            Repeater {
                model: 4
                delegate: Kit.Skeleton {
                    width: 300 * page.s
                    height: 420 * page.s
                    radius: 16 * page.s
                }
            }
        }

        EmptyState {
            objectName: "board-failed"
            visible: page.view.load_state.failed
            anchors.centerIn: parent
            kind: page.view.load_state.picture
            title: I18n.texts["common.error"]
            Kit.Button {
                objectName: "retry"
                text: I18n.texts["common.retry"]
                onClicked: page.view.retry()
            }
        }

        Flickable {
            id: row
            objectName: "board-columns"
            visible: page.view.load_state.ready && page.view.mode === BoardView.Kanban
            anchors.fill: parent
            anchors.leftMargin: 16 * page.s
            contentWidth: columns_row.width + 16 * page.s
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            interactive: !page.view.drag.dragging
            function record() {
                for (let i = 0; i < column_repeater.count; ++i) {
                    const item = column_repeater.itemAt(i)
                    if (!item) continue
                    const p = item.mapToItem(null, 0, 0)
                    page.view.layout.record_column(i, item.column_id, p.x, p.y, item.width, item.height)
                }
                const first = columns_row.mapToItem(null, 0, 0)
                page.view.layout.record_columns_row(column_repeater.count, first.x, contentX, Math.max(0, contentWidth - width))
            }
            // The view shifts what it recorded inside the row; nothing records itself again (a
            // held column's neighbours move apart on their own, so they are measured again then).
            onContentXChanged: {
                if (page.column_drag_look.held_id !== "") {
                    record()
                    return
                }
                page.view.layout.record_columns_scroll(columns_row.mapToItem(null, 0, 0).x, contentX)
            }
            onWidthChanged: record()
            onContentWidthChanged: record()
            Connections {
                target: page.view.layout
                function onColumns_scroll_requested() { row.contentX = page.view.layout.columns_scroll_x }
            }
            WheelHandler {
                acceptedModifiers: Qt.ShiftModifier
                onWheel: (event) => page.view.layout.shift_wheel(event.angleDelta.y / 120 * 48 + event.pixelDelta.y)
            }

            Row {
                id: columns_row
                readonly property BoardView board_view: page.view
                readonly property Item board_page: page
                height: row.height - 12 * page.s
                onPositioningComplete: {
                    row.record()
                    page.relayout()
                }
                spacing: 12 * page.s
                Repeater {
                    id: column_repeater
                    model: page.view.columns
                    onCountChanged: row.record()
                    delegate: BoardColumn {
                        view: columns_row.board_view
                        page: columns_row.board_page
                        height: columns_row.height
                    }
                }
                ColumnAdderTile {
                    visible: page.view.may_manage && page.column_drag_look.held_id === ""
                    height: columns_row.height
                    onPressed: page.column_menu.open_new()
                }
            }
        }

        // The minimap's shadow, the kit's raised-surface one.
        Kit.Shadow {
            objectName: "board-minimap-shadow"
            visible: minimap.visible
            x: minimap.x
            y: minimap.y
            width: minimap.width
            height: minimap.height
            radius: minimap.radius
        }
        Rectangle {
            id: minimap
            objectName: "board-minimap"
            // Announced only when the blocks or the size change, not on every step of a scroll
            // (which moves the frame alone).
            readonly property var info: page.view.layout.minimap
            visible: info.width !== undefined
            width: info.width || 0
            height: info.height || 0
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20 * page.s
            radius: 12 * page.s
            color: Kit.Theme.colors["popover.background"]
            border.width: 1
            border.color: Kit.Theme.colors.border
            clip: true
            MinimapBlocks {
                objectName: "board-minimap-blocks"
                anchors.fill: parent
                blocks: page.view.layout.minimap_blocks
                scale: page.s
                stripe_color: Kit.Theme.colors.foreground
                fallback_color: Kit.Theme.colors["muted.foreground"]
            }
            Rectangle {
                x: page.view.layout.minimap_frame_left
                y: 2 * page.s
                width: page.view.layout.minimap_frame_width
                height: parent.height - 4 * page.s
                radius: 8 * page.s
                color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.08)
                border.width: 2
                border.color: Kit.Theme.colors["primary.background"]
            }
            MouseArea {
                anchors.fill: parent
                onPressed: (mouse) => page.view.layout.minimap_press(mapToItem(null, mouse.x, 0).x)
                onPositionChanged: (mouse) => page.view.layout.minimap_move(mapToItem(null, mouse.x, 0).x, pressed)
                onReleased: page.view.layout.minimap_release()
            }
        }

        ListView {
            id: list
            objectName: "board-list"
            visible: page.view.load_state.ready && page.view.mode === BoardView.List
            anchors.fill: parent
            anchors.margins: 16 * page.s
            clip: true
            model: visible ? page.view.list_rows : null
            delegate: BoardRow {
                view: page.view
                width: list.width
                list_mode: true
            }
        }

        Item {
            objectName: "board-table-box"
            visible: page.view.load_state.ready && page.view.mode === BoardView.Table
            anchors.fill: parent
            anchors.margins: 16 * page.s
            // The same inner space and gaps as the rows (BoardRow), so the cells line up.
            Row {
                id: table_header
                x: 12 * page.s
                height: 40 * page.s
                width: parent.width - 24 * page.s
                spacing: 12 * page.s
                Kit.Label { width: 84 * page.s; anchors.verticalCenter: parent.verticalCenter; text: "ID"; muted: true }
                Repeater {
                    model: page.view.table_columns
                    delegate: TableHeaderCell {
                        view: page.view
                        fill_width: table_header.width - (84 + 160 + 110 + 90 + 170) * page.s - 5 * table_header.spacing
                        height: table_header.height
                    }
                }
            }
            ListView {
                id: table
                objectName: "board-table"
                anchors.top: table_header.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                model: parent.visible ? page.view.table_rows : null
                delegate: BoardRow {
                    view: page.view
                    width: table.width
                    list_mode: false
                }
            }
        }
    }

    // The ghost of a held card or column, in the window's top layer.
    Item {
        id: ghost_layer
        parent: page.Window.window ? page.Window.window.contentItem : page
        anchors.fill: parent
        z: 1000
        // Held at the right edge the ghost reaches past the window; kept inside, what it
        // repaints joins the scrolled row's area into one rectangle, which the software
        // renderer fills on its fast path.
        clip: true
        readonly property var ghost: page.view.drag.ghost
        CardGhostItem {
            visible: page.view.drag.ghost_kind === BoardDrag.Card
            x: page.view.drag.ghost_x
            y: page.view.drag.ghost_y
            card_width: ghost_layer.ghost.width || 0
            card_data: ghost_layer.ghost.card
        }
        Item {
            objectName: "column-ghost"
            visible: page.view.drag.ghost_kind === BoardDrag.Column
            x: page.view.drag.ghost_x
            y: page.view.drag.ghost_y
            width: ghost_layer.ghost.width || 0
            height: ghost_layer.ghost.height || 0
            HeldColumn {
                anchors.fill: parent
                frame: page.column_drag_look.frame
                cards: page.column_drag_look.frame_cards
            }
        }
    }

    // Over the whole page right of the rail, the filter bar too.
    TaskOverlayHost {
        view: page.view
        anchors.fill: parent
    }

    // The priority dial, on the window's content item, where its window coordinates are its own:
    // a press on it turns it and the release commits (wherever it comes), the clear area removes
    // the priority, a press outside closes it.
    PriorityDialOverlay {
        readonly property var dial: page.view.dial.info
        parent: page.Window.contentItem
        anchors.fill: parent
        z: 1000
        name: "priority-dial"
        open: dial.task_id !== undefined
        centre: Qt.point(dial.x || 0, dial.y || 0)
        value: dial.value || 0
        dragging: dial.dragging || false
        clear_shown: (dial.committed || 0) > 0
        fades_in: true
        onPressed: (p) => page.view.dial.press(p.x, p.y)
        onMoved: (p) => page.view.dial.move(p.x, p.y)
        onReleased: page.view.dial.release()
        onOutside_pressed: page.view.dial.close()
        onClear_clicked: page.view.dial.commit(0)
    }

    // The card menu (a right press on a card), drawn by the program's context menu view.
    ContextMenuView {
        host: page.view.card_menu as ContextMenuHost
    }

    ColumnForm {
        form: page.column_menu.form
    }
    ColumnDeleteDialog {
        remover: page.column_menu.remover
    }

    // The task delete confirmation: Enter confirms, Escape cancels.
    TaskDeleteDialog {
        readonly property var state_: page.view.delete_confirm
        // Only its buttons and keys close it: the press that chose the menu entry must not.
        modal_only: true
        visible: state_.open === true
        message: state_.body ?? ""
        onConfirmed: page.view.confirm_delete()
        onCancelled: page.view.cancel_delete()
    }
}
