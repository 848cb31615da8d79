import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Inbox
import Vuro.Shell

// Qt 6.4 makes a ListView's header and footer in a context of their own, which a bound
// component refuses ("outside its creation context"): this file cannot be bound, and its
// delegates read the outer ids.
// qmllint disable unqualified

// The dashboard's aside, one scrolling list: the agents at work and the title of "Waiting for
// you" in its header; then the unread notifications, the activity's heading with the actor
// chips, the activity rows (day headings and events), and "Show more". Only the rows in sight
// have delegates, however long the inbox and the feed are.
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
        width: aside.width
        // ---- Agents at work
        Column {
            objectName: "agents-section"
            visible: aside.dashboard.agent_runs > 0
            width: parent.width
            padding: 1.25 * aside.rem
            topPadding: 1.5 * aside.rem
            bottomPadding: 0.5 * aside.rem
            spacing: 0.625 * aside.rem
            Row {
                height: 40 * aside.s
                spacing: 0.5 * aside.rem
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.texts["dashboard.agents_now"]
                    font.pixelSize: 16 * aside.s
                    font.weight: Font.DemiBold
                    color: Kit.Theme.colors.foreground
                }
                LiveBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    text: aside.dashboard.agent_runs
                }
            }
            Repeater {
                model: aside.dashboard.agent_cards
                delegate: AgentCardView {
                    width: aside.width - 2.5 * aside.rem
                    onOpened: (slug, task) => aside.dashboard.open_task_row(slug, task)
                }
            }
        }
        // ---- Waiting for you: the title here, the rows in the list
        Column {
            objectName: "inbox-section"
            width: parent.width
            padding: 1.25 * aside.rem
            topPadding: 1.5 * aside.rem
            bottomPadding: 0.5 * aside.rem
            spacing: 0.25 * aside.rem
            Text {
                height: 40 * aside.s
                verticalAlignment: Text.AlignVCenter
                text: I18n.texts["dashboard.inbox"]
                font.pixelSize: 16 * aside.s
                font.weight: Font.DemiBold
                color: Kit.Theme.colors.foreground
            }
            Text {
                objectName: "inbox-empty"
                visible: aside.dashboard.unread_count === 0
                width: aside.width - 2.5 * aside.rem
                wrapMode: Text.Wrap
                text: I18n.texts["dashboard.inbox_empty"]
                font.pixelSize: 13 * aside.s
                color: Kit.Theme.colors["muted.foreground"]
            }
        }
    }

    // A notification (block 0), the activity's heading (block 1, so that it shows also while the
    // feed loads or is empty) or an activity row (block 2); the blocks not shown get empty texts,
    // which cost nothing to lay out.
    delegate: Item {
        id: row
        required property int part
        required property string notification_id
        required property bool is_read
        required property bool has_actor
        required property var actor
        required property string key
        required property bool heading
        required property string text
        required property string action
        required property string when
        required property string project_name
        required property string project_color
        required property person_avatar avatar
        required property bool has_avatar
        readonly property bool is_note: part === 0
        readonly property bool is_event: part === 2
        readonly property bool is_heading: part === 1

        width: aside.width
        height: is_note ? note_row.implicitHeight + 2 * aside.s : is_event ? event_row.implicitHeight : activity_heading.implicitHeight

        ActivityHeading {
            id: activity_heading
            visible: row.is_heading
            width: parent.width
            dashboard: aside.dashboard
        }
        BellRow {
            id: note_row
            objectName: row.is_note ? "inbox-" + row.notification_id : ""
            visible: row.is_note
            x: 0.75 * aside.rem
            width: parent.width - 1.5 * aside.rem
            notification_id: row.is_note ? row.notification_id : ""
            text: row.is_note ? row.text : ""
            action: row.is_note ? row.action : ""
            when: row.is_note ? row.when : ""
            is_read: row.is_read
            has_actor: row.is_note && row.has_actor
            actor: row.is_note ? row.actor : null
            onOpen_requested: (notification_id) => aside.dashboard.open_notification(notification_id)
        }
        ActivityRowView {
            id: event_row
            visible: row.is_event
            width: parent.width
            key: row.is_event ? row.key : ""
            heading: row.is_event && row.heading
            text: row.is_event ? row.text : ""
            action: row.is_event ? row.action : ""
            project_name: row.is_event ? row.project_name : ""
            project_color: row.is_event ? row.project_color : ""
            when: row.is_event ? row.when : ""
            avatar: row.avatar
            has_avatar: row.is_event && row.has_avatar
        }
    }

    footer: Item {
        width: aside.width
        height: aside.dashboard.can_load_more ? 56 * aside.s : 1.5 * aside.rem
        PillButton {
            objectName: "more-activity"
            visible: aside.dashboard.can_load_more
            anchors.centerIn: parent
            text: I18n.texts["dashboard.load_more"]
            onClicked: aside.dashboard.load_more_activity()
        }
    }
}
}
