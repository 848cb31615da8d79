pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The card of one agent here: asleep or working, its runs in this task (each opens its log),
// what they spent, and wake or stop for those who may comment.
Column {
    id: card
    required property TaskPanel panel
    required property AgentCard agent
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color muted: Kit.Theme.colors["muted.foreground"]
    // A button or a run row was used: the hover card closes.
    signal action()
    objectName: "agent-here-card"
    width: 280 * s
    spacing: 0.75 * rem
    padding: 0.25 * rem

    Row {
        width: card.width - 2 * card.padding
        spacing: 0.75 * card.rem
        PersonAvatar {
            anchors.verticalCenter: parent.verticalCenter
            width: 36 * card.s
            height: width
            avatar: card.agent.card_avatar
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 36 * card.s - parent.spacing
            Text {
                objectName: "agent-here-name"
                width: parent.width
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: card.agent.name
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.section_title
            }
            Row {
                width: parent.width
                spacing: 0.375 * card.rem
                Rectangle {
                    id: state_dot
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7 * card.s
                    height: width
                    radius: width / 2
                    color: card.agent.working ? Appearance.green : card.muted
                }
                Text {
                    objectName: "agent-here-state"
                    width: parent.width - state_dot.width - parent.spacing
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: card.agent.working ? I18n.texts["task.agent_here_working"] : I18n.texts["task.agent_here_asleep"]
                    color: card.muted
                    font: Kit.Theme.fonts.meta
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        text: I18n.texts["task.agent_here_runs"]
        color: card.muted
        font: Kit.Theme.fonts.chip
    }
    Text {
        objectName: "agent-here-spent"
        visible: card.agent.spent.length > 0
        width: card.width - 2 * card.padding
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: card.agent.spent
        color: card.muted
        font: Kit.Theme.fonts.hint
    }
    Kit.ScrollArea {
        id: runs
        objectName: "agent-here-runs"
        width: card.width - 2 * card.padding
        height: Math.min(run_list.implicitHeight, 208 * card.s)
        Column {
            id: run_list
            width: runs.width
            Text {
                objectName: "agent-here-no-runs"
                visible: card.agent.runs.count === 0
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: I18n.texts["task.agent_here_no_runs"]
                color: card.muted
                font: Kit.Theme.fonts.detail
            }
            Repeater {
                model: card.agent.runs
                delegate: Rectangle {
                    id: row
                    required property string run_id
                    required property string status
                    required property int tone
                    required property string time
                    readonly property color tone_color: tone === AgentCard.Green ? Appearance.green
                                                        : tone === AgentCard.Danger ? Kit.Theme.colors["danger.background"]
                                                        : card.muted
                    objectName: "agent-here-run-" + run_id
                    width: run_list.width
                    height: Math.max(chip_text.implicitHeight, when.implicitHeight) + 10 * card.s
                    radius: 6 * card.s
                    color: hover.containsMouse ? Kit.Theme.colors["secondary.background"] : "transparent"
                    Row {
                        x: 0.5 * card.rem
                        width: parent.width - card.rem
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.5 * card.rem
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: chip_text.implicitWidth + 12 * card.s
                            height: chip_text.implicitHeight
                            radius: 4 * card.s
                            color: Kit.Theme.with_opacity(row.tone_color, 0.14)
                            Text {
                                id: chip_text
                                objectName: "agent-here-run-status-" + row.run_id
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: row.status
                                color: row.tone_color
                                font: Kit.Theme.fonts.chip
                            }
                        }
                        Text {
                            id: when
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - chip_text.implicitWidth - 12 * card.s - 14 * card.s - 2 * parent.spacing
                            textFormat: Text.PlainText
                            text: row.time
                            color: card.muted
                            font: Kit.Theme.fonts.detail
                        }
                        Kit.Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "scroll-text"
                            width: 14 * card.s
                            height: width
                            color: card.muted
                        }
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            const panel = card.panel
                            const id = row.run_id
                            card.action()
                            panel.open_run_log(id)
                        }
                    }
                }
            }
        }
    }
    Item {
        visible: card.panel.can_comment
        width: card.width - 2 * card.padding
        height: button.implicitHeight
        Kit.SmallButton {
            id: button
            objectName: card.agent.working ? "agent-here-stop" : "agent-here-wake"
            anchors.right: parent.right
            small: true
            icon: card.agent.working ? "square" : "zap"
            text: card.agent.working ? I18n.texts["task.stop"] : I18n.texts["task.wake"]
            base_color: card.agent.working ? Kit.Theme.colors["danger.background"] : Kit.Theme.colors["primary.background"]
            text_color: card.agent.working ? Kit.Theme.colors["danger.foreground"] : Kit.Theme.colors["primary.foreground"]
            hover_color: card.agent.working ? Kit.Theme.colors["danger.hover.background"] : Kit.Theme.colors["primary.hover.background"]
            onClicked: {
                const panel = card.panel
                if (card.agent.working) panel.on_run_control(card.agent.working_run_id, true)
                else panel.wake_agent(card.agent.agent_id)
                card.action()
            }
        }
    }
}
