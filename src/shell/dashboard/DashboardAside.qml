import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// Qt 6.4 makes a ListView's header and footer in a context of their own, which a bound
// component refuses ("outside its creation context"): this file cannot be bound, and its
// delegates read the outer ids.
// qmllint disable unqualified

// The dashboard's aside, one scrolling list: the title of the agents at work in its header;
// then the agents' cards, the title of "Waiting for you", the unread notifications, the
// activity's heading with the actor chips, the activity rows (day headings and events), and
// "Show more". Only the rows in sight have delegates, however many agents, notifications and
// events there are, and a row makes only the items of its own kind.
Item {
    id: aside
    required property Dashboard dashboard
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    anchors.fill: parent

ListView {
    id: list
    objectName: "dashboard-aside"
    anchors.fill: parent
    // The first rows settle their heights after the list has placed them: start at the top.
    Component.onCompleted: to_top.start()
    Timer {
        id: to_top
        interval: 0
        onTriggered: list.positionViewAtBeginning()
    }
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: aside.dashboard.aside_rows
    reuseItems: true

    header: Column {
        objectName: "agents-section"
        visible: aside.dashboard.agent_runs > 0
        width: aside.width
        height: visible ? implicitHeight : 0
        leftPadding: 1.25 * aside.rem
        topPadding: 1.5 * aside.rem
        Row {
            height: 40 * aside.s
            spacing: 0.5 * aside.rem
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.texts["dashboard.agents_now"]
                font: Kit.Theme.fonts.section_title
                color: Kit.Theme.colors.foreground
            }
            CountPill {
                objectName: "agents-count"
                anchors.verticalCenter: parent.verticalCenter
                text: aside.dashboard.agent_runs
            }
        }
    }

    // A row of one of the list's blocks (the "part" role): an agent card (0), the title of the
    // inbox (1), a notification (2), the activity's heading (3) or an activity row (4). A
    // reused row keeps its item while the kind stays the same.
    delegate: Item {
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

        width: aside.width
        height: content.height

        Loader {
            id: content
            width: parent.width
            height: item ? (item as Item).implicitHeight : 0
            sourceComponent: row.part === 4 ? event : row.part === 2 ? note : row.part === 0 ? agent_card
                           : row.part === 1 ? inbox_title : activity_heading
        }

        Component {
            id: agent_card
            Item {
                implicitHeight: card.implicitHeight + 0.625 * aside.rem
                AgentCardView {
                    id: card
                    x: 1.25 * aside.rem
                    y: 0.625 * aside.rem
                    width: aside.width - 2.5 * aside.rem
                    key: row.key
                    task_id: row.task_id
                    project_slug: row.project_slug
                    title: row.title
                    project_name: row.project_name
                    project_color: row.project_color
                    runs: row.runs
                    onOpened: (slug, task) => aside.dashboard.open_task_row(slug, task)
                }
            }
        }
        Component {
            id: inbox_title
            Column {
                objectName: "inbox-section"
                padding: 1.25 * aside.rem
                // The agents' block above ends with its own bottom space.
                topPadding: 1.5 * aside.rem + (aside.dashboard.agent_runs > 0 ? 0.5 * aside.rem : 0)
                bottomPadding: 0.5 * aside.rem
                spacing: 0.25 * aside.rem
                readonly property real body_width: aside.width - 2.5 * aside.rem
                Row {
                    height: 40 * aside.s
                    spacing: 0.5 * aside.rem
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
                        visible: aside.dashboard.inbox_loaded && aside.dashboard.unread_count > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(20 * aside.s, badge_text.implicitWidth + 0.75 * aside.rem)
                        height: 20 * aside.s
                        radius: height / 2
                        color: Kit.Theme.colors["primary.background"]
                        Text {
                            id: badge_text
                            objectName: "inbox-badge-text"
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: aside.dashboard.unread_count
                            font: Kit.Theme.fonts.badge
                            color: Kit.Theme.colors["primary.foreground"]
                        }
                    }
                }
                // Until the list comes: two bars.
                Column {
                    objectName: "inbox-loading"
                    visible: !aside.dashboard.inbox_loaded
                    spacing: 0.5 * aside.rem
                    Repeater {
                        model: 2
                        delegate: Kit.Skeleton {
                            required property int index
                            objectName: "inbox-skeleton-" + index
                            width: aside.width - 2.5 * aside.rem
                            height: 48 * aside.s
                        }
                    }
                }
                EmptyState {
                    objectName: "inbox-empty"
                    visible: aside.dashboard.inbox_loaded && aside.dashboard.unread_count === 0
                    width: aside.width - 2.5 * aside.rem
                    kind: "empty_done"
                    compact: true
                    title: I18n.texts["dashboard.inbox_empty"]
                }
            }
        }
        Component {
            id: note
            Item {
                implicitHeight: note_row.implicitHeight + 2 * aside.s
                InboxRowView {
                    id: note_row
                    x: 0.75 * aside.rem
                    width: aside.width - 1.5 * aside.rem
                    row_index: row.part_row
                    notification_id: row.notification_id
                    text: row.text
                    action: row.action
                    when: row.when
                    has_actor: row.has_actor
                    actor: row.actor
                    onOpen_requested: (notification_id) => aside.dashboard.open_notification(notification_id)
                }
            }
        }
        Component {
            id: activity_heading
            ActivityHeading { dashboard: aside.dashboard }
        }
        Component {
            id: event
            ActivityRowView {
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

    footer: Item {
        width: aside.width
        height: aside.dashboard.can_load_more ? 56 * aside.s : 1.5 * aside.rem
        Kit.PillButton {
            objectName: "more-activity"
            visible: aside.dashboard.can_load_more
            anchors.centerIn: parent
            text: I18n.texts["dashboard.load_more"]
            onClicked: aside.dashboard.load_more_activity()
        }
    }
}
}
