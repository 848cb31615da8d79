pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// One row of the dashboard's aside, of one of the list's blocks (the "part" role): an agent card
// (0), the title of the inbox (1), a notification (2), the activity's heading (3) or an activity
// row (4). A reused row keeps its item while the kind stays the same.
Item {
    id: row
    required property int part
    required property int part_row
    required property string key
    required property string task_id
    required property string project_slug
    required property string title
    required property var runs
    required property string notification_id
    required property bool is_read
    required property bool has_actor
    required property var actor
    required property bool heading
    required property string text
    required property string action
    required property string when
    required property string project_name
    required property string project_color
    required property person_avatar avatar
    required property bool has_avatar
    required property Dashboard dashboard
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    height: content.implicitHeight

    // Only the item of the row's kind is made: each kind's Repeater holds one item or none.
    Column {
        id: content
        width: parent.width

        Repeater {
            model: row.part === 0 ? 1 : 0
            delegate: Item {
                width: content.width
                implicitHeight: card.implicitHeight + 0.625 * row.rem
                AgentCardView {
                    id: card
                    x: 1.25 * row.rem
                    y: 0.625 * row.rem
                    width: row.width - 2.5 * row.rem
                    key: row.key
                    task_id: row.task_id
                    project_slug: row.project_slug
                    title: row.title
                    project_name: row.project_name
                    project_color: row.project_color
                    runs: row.runs
                    onOpened: (slug, task) => row.dashboard.open_task_row(slug, task)
                }
            }
        }
        Repeater {
            model: row.part === 1 ? 1 : 0
            delegate: Column {
                objectName: "inbox-section"
                width: content.width
                padding: 1.25 * row.rem
                // The agents' block above ends with its own bottom space.
                topPadding: 1.5 * row.rem + (row.dashboard.agent_runs > 0 ? 0.5 * row.rem : 0)
                bottomPadding: 0.5 * row.rem
                spacing: 0.25 * row.rem
                readonly property real body_width: row.width - 2.5 * row.rem
                Row {
                    height: 40 * row.s
                    spacing: 0.5 * row.rem
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["dashboard.inbox"]
                        font: Kit.Theme.fonts.section_title
                        color: Kit.Theme.colors.foreground
                    }
                    // The number of unread notifications, once the list has come.
                    Rectangle {
                        objectName: "inbox-badge"
                        visible: row.dashboard.inbox_state.ready && row.dashboard.unread_count > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(20 * row.s, badge_text.implicitWidth + 0.75 * row.rem)
                        height: 20 * row.s
                        radius: height / 2
                        color: Kit.Theme.colors["primary.background"]
                        Text {
                            id: badge_text
                            objectName: "inbox-badge-text"
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: row.dashboard.unread_count
                            font: Kit.Theme.fonts.badge
                            color: Kit.Theme.colors["primary.foreground"]
                        }
                    }
                }
                // Until the list comes: two bars.
                Column {
                    objectName: "inbox-loading"
                    visible: !row.dashboard.inbox_state.ready
                    spacing: 0.5 * row.rem
                    Repeater {
                        model: 2
                        delegate: Kit.Skeleton {
                            required property int index
                            objectName: "inbox-skeleton-" + index
                            width: row.width - 2.5 * row.rem
                            height: 48 * row.s
                        }
                    }
                }
                EmptyState {
                    objectName: "inbox-empty"
                    visible: row.dashboard.inbox_state.ready && row.dashboard.unread_count === 0
                    width: row.width - 2.5 * row.rem
                    kind: "empty_done"
                    compact: true
                    title: I18n.texts["dashboard.inbox_empty"]
                }
            }
        }
        Repeater {
            model: row.part === 2 ? 1 : 0
            delegate: Item {
                width: content.width
                implicitHeight: note_row.implicitHeight + 2 * row.s
                InboxRowView {
                    id: note_row
                    x: 0.75 * row.rem
                    width: row.width - 1.5 * row.rem
                    row_index: row.part_row
                    notification_id: row.notification_id
                    text: row.text
                    action: row.action
                    when: row.when
                    has_actor: row.has_actor
                    actor: row.actor
                    onOpen_requested: (notification_id) => row.dashboard.open_notification(notification_id)
                }
            }
        }
        Repeater {
            model: row.part === 3 ? 1 : 0
            delegate: ActivityHeading {
                width: content.width
                dashboard: row.dashboard
            }
        }
        Repeater {
            model: row.part === 4 ? 1 : 0
            delegate: ActivityRowView {
                width: content.width
                key: row.key
                heading: row.heading
                text: row.text
                action: row.action
                project_name: row.project_name
                project_color: row.project_color
                when: row.when
                avatar: row.avatar
                has_avatar: row.has_avatar
            }
        }
    }
}
