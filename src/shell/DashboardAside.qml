// qmllint disable unqualified property type
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The dashboard's aside, one scrolling list: the agents at work and the inbox in its header,
// then the activity rows (day headings and events), then "Show more".
ListView {
    id: aside
    required property Dashboard dashboard
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "dashboard-aside"
    anchors.fill: parent
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: aside.dashboard.activity_rows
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
        // ---- Waiting for you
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
                width: aside.width - 2.5 * aside.rem
                wrapMode: Text.Wrap
                text: I18n.texts["dashboard.inbox_empty"]
                font.pixelSize: 13 * aside.s
                color: Kit.Theme.colors["muted.foreground"]
            }
        }
        // ---- Activity heading with the actor chips
        Item {
            width: parent.width
            height: 40 * aside.s + 1.5 * aside.rem
            Rectangle {
                width: parent.width
                height: 1
                color: Kit.Theme.colors.border
            }
            Text {
                x: 1.25 * aside.rem
                y: 1.5 * aside.rem
                height: 40 * aside.s
                verticalAlignment: Text.AlignVCenter
                text: I18n.texts["dashboard.activity"]
                font.pixelSize: 16 * aside.s
                font.weight: Font.DemiBold
                color: Kit.Theme.colors.foreground
            }
            Row {
                anchors { right: parent.right; rightMargin: 1.25 * aside.rem }
                y: 1.5 * aside.rem + 6 * aside.s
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
            text: aside.dashboard.activity_empty
            font.pixelSize: 14 * aside.s
            color: Kit.Theme.colors["muted.foreground"]
        }
    }

    delegate: ActivityRowView {
        width: aside.width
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
