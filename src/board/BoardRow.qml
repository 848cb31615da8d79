import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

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
    property bool list_mode: true
    readonly property real s: Kit.Theme.scale
    readonly property string dot_color: /^#[0-9a-fA-F]{6}$/.test(column_color) ? column_color
                                        : Kit.Theme.colors["muted.foreground"]

    objectName: list_mode ? "list-row-" + index : "table-row-" + task_id
    height: 40 * s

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
        visible: row.header
        x: 12 * row.s
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12 * row.s
        Rectangle { width: 8 * row.s; height: width; radius: width / 2; color: row.dot_color; anchors.verticalCenter: parent.verticalCenter }
        Kit.Label { text: row.title; font.pixelSize: 13 * row.s; font.weight: 600 }
        Kit.Label { text: row.children; font.family: "JetBrains Mono"; font.pixelSize: 11 * row.s; muted: true }
    }

    Row {
        visible: !row.header
        x: 12 * row.s
        width: row.width - 24 * row.s
        height: row.height
        spacing: 12 * row.s
        Kit.Label {
            width: (row.list_mode ? 72 : 72) * row.s
            anchors.verticalCenter: parent.verticalCenter
            text: row.short_id
            font.family: "JetBrains Mono"
            font.pixelSize: 11 * row.s
            muted: true
        }
        Kit.Label {
            width: Math.max(0, parent.width - (row.list_mode ? 260 : 640) * row.s)
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            elide: Text.ElideRight
            font.pixelSize: 13.5 * row.s
            font.strikeout: row.is_done
            muted: row.is_done
        }
        Row {
            visible: !row.list_mode
            width: 160 * row.s
            spacing: 8 * row.s
            anchors.verticalCenter: parent.verticalCenter
            Rectangle { width: 8 * row.s; height: width; radius: width / 2; color: row.dot_color; anchors.verticalCenter: parent.verticalCenter }
            Kit.Label { text: row.column_name; font.pixelSize: 12.5 * row.s }
        }
        Kit.Label {
            objectName: "row-priority-" + row.task_id
            width: 90 * row.s
            anchors.verticalCenter: parent.verticalCenter
            text: row.priority >= 1 ? "P" + row.priority : ""
        }
        Kit.Label {
            width: 170 * row.s
            anchors.verticalCenter: parent.verticalCenter
            text: row.dates
            font.family: "JetBrains Mono"
            font.pixelSize: 11.5 * row.s
            muted: true
        }
    }
}
