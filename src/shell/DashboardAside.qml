pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Inbox
import Vuro.Shell

// The dashboard's aside, one scrolling list: the agents at work and the title of "Waiting for
// you" in its header; then the unread notifications, the activity's heading with the actor
// chips, the activity rows (day headings and events), and "Show more". Only the rows in sight
// have delegates, however long the inbox and the feed are.
ListView {
    id: aside
    required property Dashboard dashboard
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "dashboard-aside"
    anchors.fill: parent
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
                visible: aside.dashboard.unread_rows.count === 0
                width: aside.width - 2.5 * aside.rem
                wrapMode: Text.Wrap
                text: I18n.texts["dashboard.inbox_empty"]
                font.pixelSize: 13 * aside.s
                color: Kit.Theme.colors["muted.foreground"]
            }
        }
    }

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
        required property var avatar

        width: aside.width
        height: shown.item ? shown.item.implicitHeight : 0

        Loader {
            id: shown
            width: parent.width
            sourceComponent: row.part === 0 ? note : row.part === 1 ? activity_heading : activity_row
        }

        Component {
            id: note
            Item {
                implicitHeight: note_row.implicitHeight + 2 * aside.s
                BellRow {
                    id: note_row
                    objectName: "inbox-" + row.notification_id
                    x: 0.75 * aside.rem
                    width: parent.width - 1.5 * aside.rem
                    notification_id: row.notification_id
                    text: row.text
                    action: row.action
                    when: row.when
                    is_read: row.is_read
                    has_actor: row.has_actor
                    actor: row.actor
                    onOpen_requested: (notification_id) => aside.dashboard.open_notification(notification_id)
                }
            }
        }

        Component {
            id: activity_row
            ActivityRowView {
                key: row.key
                heading: row.heading
                text: row.text
                action: row.action
                project_name: row.project_name
                project_color: row.project_color
                when: row.when
                avatar: row.avatar
            }
        }

        // The activity's heading with the actor chips, then the placeholders while the feed
        // loads, or the text of an empty feed.
        Component {
            id: activity_heading
            Column {
                topPadding: 1 * aside.rem
                Item {
                    width: aside.width
                    height: 40 * aside.s + 0.5 * aside.rem
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Kit.Theme.colors.border
                    }
                    Text {
                        id: activity_title
                        x: 1.25 * aside.rem
                        y: 0.5 * aside.rem
                        width: chips.x - x - 0.5 * aside.rem
                        height: 40 * aside.s
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        text: I18n.texts["dashboard.activity"]
                        font.pixelSize: 16 * aside.s
                        font.weight: Font.DemiBold
                        color: Kit.Theme.colors.foreground
                    }
                    Row {
                        id: chips
                        x: parent.width - width - 1.25 * aside.rem
                        anchors.verticalCenter: activity_title.verticalCenter
                        spacing: 0.25 * aside.rem
                        Repeater {
                            model: ["all", "people", "agents"]
                            delegate: Rectangle {
                                id: chip
                                required property string modelData
                                required property int index
                                readonly property bool selected: aside.dashboard.actor_filter === index
                                readonly property string label_key: "dashboard.actors." + modelData
                                objectName: "actors-" + modelData
                                height: 28 * aside.s
                                width: chip_text.implicitWidth + 1.25 * aside.rem
                                radius: height / 2
                                border.width: 1
                                border.color: selected ? Kit.Theme.colors.foreground : Kit.Theme.colors.border
                                color: selected ? Kit.Theme.colors.foreground : "transparent"
                                Text {
                                    id: chip_text
                                    anchors.centerIn: parent
                                    text: I18n.texts[chip.label_key]
                                    font.pixelSize: 12 * aside.s
                                    font.weight: Font.DemiBold
                                    color: chip.selected ? Kit.Theme.colors.background : Kit.Theme.colors["muted.foreground"]
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: aside.dashboard.set_actor_filter(chip.index)
                                }
                            }
                        }
                    }
                }
                Column {
                    visible: !aside.dashboard.activity_loaded
                    x: 1.25 * aside.rem
                    topPadding: 0.5 * aside.rem
                    spacing: 0.75 * aside.rem
                    Repeater {
                        model: 6
                        delegate: Kit.Skeleton {
                            width: aside.width - 2.5 * aside.rem
                            height: 48 * aside.s
                        }
                    }
                }
                Text {
                    visible: aside.dashboard.activity_empty.length > 0
                    x: 1.25 * aside.rem
                    width: aside.width - 2.5 * aside.rem
                    wrapMode: Text.Wrap
                    topPadding: 0.5 * aside.rem
                    text: aside.dashboard.activity_empty
                    font.pixelSize: 14 * aside.s
                    color: Kit.Theme.colors["muted.foreground"]
                }
            }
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
