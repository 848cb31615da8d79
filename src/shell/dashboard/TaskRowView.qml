pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// One row of my tasks: a section header or a task.
Item {
    id: row
    required property string key
    required property bool header
    required property string label
    required property int group
    required property int count
    required property bool can_move_all
    required property string task_id
    required property string project_slug
    required property string project_name
    required property string project_color
    required property string column_color
    required property string due_text
    required property bool can_postpone
    required property string agent_text
    required property var agent_avatars
    // In pixels at scale 1, as the list lays its rows out.
    required property real row_height
    property Dashboard dashboard
    property color overdue_color
    property color today_color
    readonly property real s: Kit.Theme.scale
    readonly property color group_color: group === 0 ? overdue_color : group === 1 ? today_color : Kit.Theme.colors["muted.foreground"]

    objectName: header ? "section-" + key : "task-" + task_id
    height: row_height * s

    // ---- Header
    Row {
        visible: row.header
        x: 18 * row.s
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8 * row.s
        Text {
            objectName: "section-label"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font: Kit.Theme.fonts.overline
            color: row.group_color
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.count
            font: Kit.Theme.fonts.mono_small
            color: Kit.Theme.colors["muted.foreground"]
        }
    }
    Kit.PillButton {
        objectName: "move-all-today"
        visible: row.header && row.can_move_all
        anchors { right: parent.right; rightMargin: 18 * row.s; verticalCenter: parent.verticalCenter }
        text: I18n.texts["dashboard.move_all_today"]
        onClicked: row.dashboard.move_all_today()
    }

    // ---- Task
    Rectangle {
        visible: !row.header
        anchors.fill: parent
        radius: 8 * row.s
        color: hover.hovered ? Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.04) : "transparent"
        HoverHandler { id: hover }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.dashboard.open_task_row(row.project_slug, row.task_id)
        }
        Rectangle {
            id: dot
            x: 18 * row.s
            anchors.verticalCenter: parent.verticalCenter
            width: 10 * row.s
            height: width
            radius: width / 2
            color: ProjectBadgeStyle.segment_color(row.column_color)
        }
        Text {
            id: title
            objectName: "task-title-" + row.task_id
            textFormat: Text.PlainText
            anchors { left: dot.right; leftMargin: 10 * row.s; right: agents.left; rightMargin: 8 * row.s; verticalCenter: parent.verticalCenter }
            text: row.label
            elide: Text.ElideRight
            font: Kit.Theme.fonts.row_title
            color: Kit.Theme.colors.foreground
        }
        Row {
            id: agents
            anchors { right: project.left; rightMargin: 8 * row.s; verticalCenter: parent.verticalCenter }
            spacing: 6 * row.s
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: -5 * row.s
                Repeater {
                    model: row.agent_avatars
                    delegate: PersonAvatar {
                        required property var modelData
                        avatar: modelData
                        width: 20 * row.s
                        height: width
                    }
                }
            }
            LiveBadge {
                visible: row.agent_text.length > 0
                text: row.agent_text
            }
        }
        Row {
            id: project
            objectName: "task-project-" + row.task_id
            // 140 wide; narrower (its name eliding) only where the row could not keep the title
            // 80 wide beside it, and left out below the width of its dot and a few letters.
            readonly property real room: postpone.x - title.x - agents.width - (80 + 3 * 8) * row.s
            width: Math.max(0, Math.min(140 * row.s, room))
            visible: width >= 40 * row.s
            anchors { right: postpone.left; rightMargin: 8 * row.s; verticalCenter: parent.verticalCenter }
            spacing: 6 * row.s
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8 * row.s
                height: width
                radius: width / 2
                color: ProjectBadgeStyle.segment_color(row.project_color)
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width - 14 * row.s
                elide: Text.ElideRight
                text: row.project_name
                font: Kit.Theme.fonts.meta
                color: Kit.Theme.colors["muted.foreground"]
            }
        }
        MouseArea {
            id: postpone
            objectName: "postpone-" + row.task_id
            anchors { right: due.left; rightMargin: 6 * row.s; verticalCenter: parent.verticalCenter }
            width: 24 * row.s
            height: width
            visible: row.can_postpone
            opacity: hover.hovered ? 1 : 0
            enabled: row.can_postpone
            cursorShape: Qt.PointingHandCursor
            onClicked: row.dashboard.postpone(row.task_id)
            Kit.Icon {
                anchors.centerIn: parent
                name: "arrow-right"
                width: 16 * row.s
                height: width
                color: Kit.Theme.colors["muted.foreground"]
            }
            Kit.Tooltip { text: I18n.texts["dashboard.postpone"] }
        }
        Rectangle {
            id: due
            anchors { right: parent.right; rightMargin: 18 * row.s; verticalCenter: parent.verticalCenter }
            width: 118 * row.s
            height: 24 * row.s
            radius: 6 * row.s
            readonly property bool accented: row.group === 0 || row.group === 1
            color: accented ? Kit.Theme.with_opacity(row.group_color, 0.1) : Kit.Theme.colors["muted.background"]
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: row.due_text
                font: Kit.Theme.fonts.meta
                color: due.accented ? row.group_color : Kit.Theme.colors["muted.foreground"]
            }
        }
    }
}
