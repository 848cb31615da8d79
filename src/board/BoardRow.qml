import QtQuick
import Vuro.Kit as Kit
import Vuro.Board
import Vuro.Card

// A row of the list mode (a column header or a task) or of the table mode, 40 × scale high.
Item {
    id: row
    required property BoardView view
    required property int index
    required property string task_id
    required property string title
    required property string short_id
    required property string column_name
    required property string column_color
    required property string dates
    required property int priority
    required property int children
    required property bool is_done
    required property bool header
    required property task_card card_data
    property bool list_mode: true
    readonly property real s: Kit.Theme.scale
    readonly property real padding: 12 * s  // 0.75 rem at either end
    readonly property real gap: 12 * s      // and between cells
    // Everything in a task row but the title: the table's fixed cells, or the list's short id and
    // whichever of badge, dates and avatars the task shows, with the gaps between them.
    readonly property real fixed_width: list_mode
        ? 72 * s + gap + (priority >= 1 ? badge.width + gap : 0) + (dates.length > 0 ? date_label.implicitWidth + gap : 0)
          + (card_data.avatar_count > 0 ? list_people.width + gap : 0)
        : (84 + 160 + 110 + 90 + 170) * s + 5 * gap
    readonly property color dot_color: Swatches.parse(column_color) ?? Kit.Theme.colors["muted.foreground"]

    objectName: list_mode ? "list-row-" + index : "table-row-" + task_id
    CardLists {
        id: lists
        card: row.card_data
    }
    // A list's column header row keeps 4 × scale free above its 40 × scale.
    readonly property real top_margin: list_mode && header ? 4 * s : 0
    height: 40 * s + top_margin

    Rectangle {
        anchors.fill: parent
        visible: !row.header && hover.hovered
        radius: 8 * row.s
        color: Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.04)
    }
    Rectangle {
        visible: !row.list_mode
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }
    HoverHandler { id: hover; cursorShape: row.header ? Qt.ArrowCursor : Qt.PointingHandCursor }
    TapHandler {
        enabled: !row.header
        onTapped: row.view.open_task(row.task_id)
    }

    Row {
        objectName: "list-header-" + row.index
        visible: row.header
        x: 12 * row.s
        y: row.top_margin + (40 * row.s - height) / 2
        spacing: 12 * row.s
        Rectangle { width: 8 * row.s; height: width; radius: width / 2; color: row.dot_color; anchors.verticalCenter: parent.verticalCenter }
        Kit.Label { text: row.title; style: Kit.Theme.fonts.caption_strong }
        Kit.Label { text: row.children; style: Kit.Theme.fonts.mono_small; muted: true }
    }

    // Task cells, lined up with the table header: the short id, the title taking what is left,
    // then the status, people, priority and due cells in the table; in the list the badge, the
    // dates and the avatars follow the title only when the task has them.
    Row {
        visible: !row.header
        x: row.padding
        width: row.width - 2 * row.padding
        height: row.height
        spacing: row.gap
        Kit.Label {
            width: (row.list_mode ? 72 : 84) * row.s
            anchors.verticalCenter: parent.verticalCenter
            text: row.short_id
            style: Kit.Theme.fonts.mono_small
            muted: true
        }
        Kit.Label {
            objectName: "row-title-" + row.task_id
            width: Math.max(0, parent.width - row.fixed_width)
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            style: Kit.Theme.fonts.row_title
            font.strikeout: row.is_done
            muted: row.is_done
        }
        Row {
            visible: !row.list_mode
            width: 160 * row.s
            spacing: 8 * row.s
            anchors.verticalCenter: parent.verticalCenter
            Rectangle { width: 8 * row.s; height: width; radius: width / 2; color: row.dot_color; anchors.verticalCenter: parent.verticalCenter }
            Kit.Label {
                width: 160 * row.s - 16 * row.s
                text: row.column_name
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                style: Kit.Theme.fonts.detail
            }
        }
        Item {
            visible: !row.list_mode
            width: 110 * row.s
            height: row.height
            AvatarStack {
                objectName: "row-people-" + row.task_id
                anchors.verticalCenter: parent.verticalCenter
                avatars: lists.avatars
                size: 20 * row.s
            }
        }
        Item {
            id: priority_cell
            visible: !row.list_mode || row.priority >= 1
            width: row.list_mode ? badge.width : 90 * row.s
            height: row.height
            PriorityBadge {
                id: badge
                objectName: "row-priority-" + row.task_id
                anchors.verticalCenter: parent.verticalCenter
                visible: row.priority >= 1
                value: row.priority
            }
        }
        Kit.Label {
            id: date_label
            visible: !row.list_mode || row.dates.length > 0
            width: row.list_mode ? implicitWidth : 170 * row.s
            anchors.verticalCenter: parent.verticalCenter
            text: row.dates
            style: Kit.Theme.fonts.mono_badge
            muted: true
        }
        AvatarStack {
            id: list_people
            objectName: "row-people-" + row.task_id
            visible: row.list_mode && row.card_data.avatar_count > 0
            anchors.verticalCenter: parent.verticalCenter
            avatars: row.list_mode ? lists.avatars : null
            size: 20 * row.s
        }
    }
}
