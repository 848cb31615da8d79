pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// My tasks: header with the filter chip, the tab bar, the week strip and the task sections
// (or the failure state, or a placeholder while the first load runs).
Column {
    id: section
    required property Dashboard model
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color overdue_color: Kit.Theme.colors["danger.background"]
    readonly property color today_color: Kit.Theme.colors["primary.background"]
    // The part of this column in sight (the page scrolls it): task rows outside it are not
    // made.
    property real view_top: -Infinity
    property real view_bottom: Infinity

    objectName: "my-tasks"
    spacing: 12 * s

    Flow {
        width: parent.width
        spacing: 10 * section.s
        Text {
            textFormat: Text.PlainText
            height: 32 * section.s
            verticalAlignment: Text.AlignVCenter
            text: I18n.texts["dashboard.my_tasks"]
            font: Kit.Theme.fonts.block_title
            color: Kit.Theme.colors.foreground
        }
        Kit.PillButton {
            objectName: "clear-filter"
            visible: section.model.filter_label.length > 0
            text: I18n.fill(I18n.texts["dashboard.only"], { name: section.model.filter_label })
            icon: "x"
            onClicked: section.model.clear_filter()
        }
    }

    Flow {
        objectName: "my-tasks-tabs"
        width: parent.width
        spacing: 4 * section.s
        Repeater {
            model: section.model.tabs
            delegate: Rectangle {
                id: tab
                required property string tab_name
                required property int value
                required property string label
                required property var count     // none before the first answer
                required property bool selected
                objectName: "tab-" + tab_name
                height: 30 * section.s
                width: tab_row.implicitWidth + 1.5 * section.rem
                radius: 8 * section.s
                color: selected ? Appearance.surface : "transparent"
                Row {
                    id: tab_row
                    anchors.centerIn: parent
                    spacing: 0.375 * section.rem
                    Text {
                        textFormat: Text.PlainText
                        text: tab.label
                        font: Kit.Theme.fonts.caption_strong
                        color: tab.selected ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tab.count !== undefined
                        text: tab.count ?? ""
                        opacity: 0.75
                        font: Kit.Theme.fonts.mono_small
                        color: tab.selected ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.model.set_tab(tab.value)
                }
            }
        }
    }

    // The failure state of the first load.
    EmptyState {
        objectName: "dashboard-failure"
        visible: !section.model.has_data && section.model.load_state.failed
        width: parent.width
        compact: true
        kind: section.model.load_state.picture
        title: I18n.texts["dashboard.load_failed"]
        Kit.PillButton {
            objectName: "dashboard-retry"
            text: I18n.texts["common.retry"]
            onClicked: section.model.load()
        }
    }
    // While the first load runs: an empty block of the loaded section's height, with its inner
    // space of 12.
    Item {
        objectName: "my-tasks-placeholder"
        visible: !section.model.has_data && !section.model.load_state.failed
        width: parent.width
        height: 240 * section.s
        Item {
            objectName: "my-tasks-placeholder-inner"
            anchors { fill: parent; margins: 12 * section.s }
        }
    }

    // ---- Week strip: the overdue tile and the days in one row, or the tile above the days
    // where the column is too narrow for days of a readable width beside it.
    Flow {
        id: strip
        objectName: "week-strip"
        readonly property real tile_width: 150 * section.s
        readonly property bool stacked: width - tile_width - spacing < Math.max(1, day_cells.count) * 58 * section.s
        visible: section.model.has_data
        width: parent.width
        spacing: 6 * section.s
        Rectangle {
            id: tile
            objectName: "strip-overdue"
            readonly property bool active: section.model.tab === 1 && section.model.selected_day.length === 0
            width: strip.stacked ? strip.width : strip.tile_width
            height: 60 * section.s
            radius: 10 * section.s
            color: active ? section.overdue_color
                 : section.model.overdue_count > 0 ? Kit.Theme.with_opacity(section.overdue_color, 0.35) : Kit.Theme.colors["muted.background"]
            Column {
                anchors { fill: parent; margins: 10 * section.s }
                Row {
                    spacing: 6 * section.s
                    Text {
                        textFormat: Text.PlainText
                        text: section.model.overdue_count
                        font: Kit.Theme.fonts.figure
                        color: tile.active ? Kit.Theme.colors["strip.active.foreground"] : Kit.Theme.colors.foreground
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.baseline: parent.children[0].baseline
                        text: I18n.texts["dashboard.tiles.overdue"]
                        font: Kit.Theme.fonts.meta
                        color: tile.active ? Kit.Theme.colors["strip.active.foreground"] : Kit.Theme.colors.foreground
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    text: section.model.overdue_note
                    font: Kit.Theme.fonts.note
                    color: tile.active ? Kit.Theme.colors["strip.active.foreground"] : Kit.Theme.colors["muted.foreground"]
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: section.model.click_overdue_tile()
            }
        }
        Row {
            id: days
            width: strip.stacked ? strip.width : strip.width - tile.width - strip.spacing
            spacing: 4 * section.s
            Repeater {
                id: day_cells
                model: section.model.week_cells
                delegate: DayCell {
                    required property int index
                    width: (days.width - (day_cells.count - 1) * days.spacing) / Math.max(1, day_cells.count)
                    onPicked: (date) => section.model.click_day(date)
                }
            }
        }
    }

    // ---- Sections
    Column {
        id: sections
        objectName: "task-sections"
        visible: section.model.has_data
        width: parent.width
        // The whole list's height, with items only for the rows in sight: a long list costs
        // the first frame and every scroll step only what shows of it.
        Item {
            id: task_list
            objectName: "task-list"
            // The part in sight, in pixels at scale 1 from the list's top.
            readonly property point shown: Qt.point((section.view_top - sections.y - y) / section.s,
                                                    (section.view_bottom - sections.y - y) / section.s)
            width: parent.width
            height: section.model.task_rows_height * section.s
            onShownChanged: section.model.show_task_rows(shown.x, shown.y)
            Component.onCompleted: section.model.show_task_rows(shown.x, shown.y)
            Repeater {
                model: section.model.shown_task_rows
                delegate: TaskRowView {
                    required property real row_top
                    y: row_top * section.s
                    width: section.width
                    dashboard: section.model
                    overdue_color: section.overdue_color
                    today_color: section.today_color
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: section.model.empty_text.length > 0
            padding: 18 * section.s
            text: section.model.empty_text
            font: Kit.Theme.fonts.small
            color: Kit.Theme.colors["muted.foreground"]
        }
        MouseArea {
            objectName: "later-this-week"
            visible: section.model.later_text.length > 0
            width: parent.width
            height: visible ? 44 * section.s : 0
            cursorShape: Qt.PointingHandCursor
            onClicked: section.model.show_later_this_week()
            Text {
                textFormat: Text.PlainText
                x: 18 * section.s
                anchors.verticalCenter: parent.verticalCenter
                text: section.model.later_text
                font: Kit.Theme.fonts.caption
                color: Kit.Theme.colors["primary.background"]
            }
        }
    }
}
