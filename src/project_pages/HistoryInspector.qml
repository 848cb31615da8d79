pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The change inspector: the selected change (its badge, title, task, who and when), what
// changed, what can be done with it, and the other changes of its task.
Kit.ScrollArea {
    id: inspected
    required property HistoryPage page
    readonly property var item: page.inspector
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color muted: Kit.Theme.colors["muted.foreground"]
    readonly property int tone: item.tone ?? 0
    readonly property color tone_color: tone === 1 ? Appearance.green
                                      : tone === 2 ? Kit.Theme.colors["danger.background"]
                                      : tone >= 3 ? Kit.Theme.colors["primary.background"] : muted

    // A section's heading.
    component Heading: Kit.Label {
        bottomPadding: 0.5 * Kit.Theme.text_size
        style: Kit.Theme.fonts.chip
        muted: true
        wrapMode: Text.NoWrap
    }
    // One action: the kit button with its key badge at the right end.
    component Action: Kit.Button {
        id: action
        property string keys
        width: parent ? parent.width : 0
        alignment: Qt.AlignLeft
        icon_size: 16 * Kit.Theme.scale
        style: Kit.Theme.fonts.caption_strong
        Kit.KeyHint {
            objectName: action.objectName + "-keys"
            visible: action.keys.length > 0
            binding: action.keys
            anchors { right: parent.right; rightMargin: 0.75 * Kit.Theme.text_size; verticalCenter: parent.verticalCenter }
        }
    }

    Column {
        width: inspected.width

        // Header: badge and title, the task, who and when.
        Column {
            x: 1.25 * inspected.rem
            width: parent.width - 2.5 * inspected.rem
            topPadding: 18 * inspected.s
            bottomPadding: 0.75 * inspected.rem
            spacing: 10 * inspected.s
            Row {
                width: parent.width
                spacing: 0.75 * inspected.rem
                Rectangle {
                    objectName: "history-inspector-badge"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36 * inspected.s
                    height: width
                    radius: width / 2
                    color: Kit.Theme.colors["muted.background"]
                    Kit.Icon {
                        objectName: "history-inspector-icon"
                        anchors.centerIn: parent
                        width: 18 * inspected.s
                        height: width
                        name: inspected.item.icon ?? ""
                        color: inspected.tone_color
                    }
                }
                Kit.Label {
                    objectName: "history-inspector-title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36 * inspected.s - parent.spacing
                    text: inspected.item.title ?? ""
                    style: Kit.Theme.fonts.panel_title
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Rectangle {
                        objectName: "history-inspector-strike"
                        visible: inspected.item.undone === true
                        width: Math.min(parent.implicitWidth, parent.width)
                        height: 1
                        y: parent.height / 2
                        color: inspected.muted
                    }
                }
            }
            Rectangle {
                objectName: "history-inspector-task"
                visible: (inspected.item.task_id ?? "") !== ""
                width: Math.min(task_row.implicitWidth + 14 * inspected.s, parent.width)
                height: task_row.implicitHeight + 4 * inspected.s
                radius: 6 * inspected.s
                color: Kit.Theme.colors["muted.background"]
                clip: true
                Row {
                    id: task_row
                    x: 7 * inspected.s
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.375 * inspected.rem
                    Kit.Label {
                        id: task_id
                        anchors.verticalCenter: parent.verticalCenter
                        text: inspected.item.task_id ?? ""
                        style: Kit.Theme.fonts.mono_tiny
                        muted: true
                        wrapMode: Text.NoWrap
                    }
                    Kit.Label {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, inspected.width - 2.5 * inspected.rem - 14 * inspected.s - task_id.width - parent.spacing)
                        text: inspected.item.task_label ?? ""
                        style: Kit.Theme.fonts.caption
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                    }
                }
            }
            Row {
                spacing: 0.5 * inspected.rem
                PersonAvatar {
                    visible: inspected.item.has_avatar === true
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20 * inspected.s
                    height: 20 * inspected.s
                    avatar: inspected.page.inspector_avatar
                }
                Kit.Label {
                    objectName: "history-inspector-meta"
                    anchors.verticalCenter: parent.verticalCenter
                    text: inspected.item.meta ?? ""
                    style: Kit.Theme.fonts.lead
                    muted: true
                    wrapMode: Text.NoWrap
                }
                Kit.Label {
                    objectName: "history-inspector-hash"
                    anchors.verticalCenter: parent.verticalCenter
                    text: inspected.item.hash ?? ""
                    style: Kit.Theme.fonts.mono_lead
                    muted: true
                    wrapMode: Text.NoWrap
                }
            }
        }

        // What changed: the values, the chips, the detail and the comment; left out when there
        // is none of them.
        Column {
            objectName: "history-what-section"
            visible: !!inspected.item.values || !!inspected.item.text_values || (inspected.item.chips ?? []).length > 0
                     || (inspected.item.detail ?? "").length > 0 || (inspected.item.comment !== undefined && inspected.item.comment !== null)
            x: 1.25 * inspected.rem
            width: parent.width - 2.5 * inspected.rem
            topPadding: 0.25 * inspected.rem
            bottomPadding: 14 * inspected.s
            Heading { text: I18n.texts["history.what_changed"] }
            Rectangle {
                objectName: "history-what-changed"
                width: parent.width
                height: card.implicitHeight + 24 * inspected.s
                radius: 10 * inspected.s
                color: Kit.Theme.colors.background
                border.width: 1
                border.color: Kit.Theme.colors.border
                Column {
                    id: card
                    x: 12 * inspected.s
                    y: 12 * inspected.s
                    width: parent.width - 24 * inspected.s
                    spacing: 0.25 * inspected.rem
                    Flow {
                        objectName: "history-what-text"
                        visible: inspected.item.text_values !== undefined && inspected.item.text_values !== null
                        width: parent.width
                        spacing: 0.25 * inspected.rem
                        HistoryValuePill {
                            visible: text.length > 0
                            max_width: card.width
                            text: inspected.item.text_values ? inspected.item.text_values[0] : ""
                            tint: Kit.Theme.colors["danger.background"]
                            struck: true
                        }
                        HistoryValuePill {
                            visible: text.length > 0
                            max_width: card.width
                            text: inspected.item.text_values ? inspected.item.text_values[1] : ""
                            tint: Appearance.green
                        }
                    }
                    Flow {
                        objectName: "history-what-values"
                        visible: inspected.item.values !== undefined && inspected.item.values !== null
                        width: parent.width
                        spacing: 0.25 * inspected.rem
                        HistoryValuePill {
                            max_width: card.width
                            text: inspected.item.values ? inspected.item.values[0] : ""
                            tint: Kit.Theme.colors["danger.background"]
                            struck: true
                        }
                        Kit.Label { text: "→"; style: Kit.Theme.fonts.caption; muted: true }
                        HistoryValuePill {
                            max_width: card.width
                            text: inspected.item.values ? inspected.item.values[1] : ""
                            tint: Appearance.green
                        }
                    }
                    Flow {
                        objectName: "history-what-chips"
                        visible: (inspected.item.chips ?? []).length > 0
                        width: parent.width
                        spacing: 0.25 * inspected.rem
                        Repeater {
                            model: inspected.item.chips ?? []
                            HistoryChip {
                                required property var modelData
                                max_width: card.width
                                text: modelData.text
                                color: modelData.background !== undefined ? modelData.background : Kit.Theme.colors["secondary.background"]
                                text_color: modelData.foreground !== undefined ? modelData.foreground : Kit.Theme.colors["secondary.foreground"]
                            }
                        }
                    }
                    Kit.Label {
                        objectName: "history-what-detail"
                        visible: text.length > 0
                        width: parent.width
                        text: inspected.item.detail ?? ""
                        style: Kit.Theme.fonts.caption
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 21 * inspected.s
                        muted: true
                    }
                    Kit.Label {
                        objectName: "history-what-comment"
                        visible: inspected.item.comment !== undefined && inspected.item.comment !== null
                        width: parent.width
                        topPadding: 0.25 * inspected.rem
                        text: "«" + (inspected.item.comment ?? "") + "»"
                        style: Kit.Theme.fonts.caption
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 21 * inspected.s
                        muted: true
                    }
                }
            }
        }

        // The actions.
        Column {
            x: 1.25 * inspected.rem
            width: parent.width - 2.5 * inspected.rem
            bottomPadding: inspected.rem
            spacing: 6 * inspected.s
            Action {
                objectName: "history-undo"
                visible: inspected.item.can_undo === true
                emphasised: true
                icon: "undo-2"
                keys: "secondary-z"
                text: I18n.texts[inspected.item.undo_label ?? "history.undo"]
                onClicked: inspected.page.undo_selection()
            }
            Action {
                objectName: "history-undo-commit"
                visible: inspected.item.can_undo_commit === true
                icon: "undo-2"
                text: I18n.texts["history.undo_commit"].replace("%{count}", inspected.item.commit_count ?? 0)
                onClicked: inspected.page.undo_batch(inspected.item.batch_id)
            }
            Action {
                objectName: "history-rollback"
                visible: inspected.item.can_roll_back === true
                icon: "rotate-ccw"
                keys: "secondary-shift-z"
                text: I18n.texts["history.rollback"]
                onClicked: inspected.page.preview_selection()
            }
            Action {
                objectName: "history-open-task"
                visible: inspected.item.can_open === true
                icon: "external-link"
                keys: "enter"
                text: I18n.texts["history.open_task"]
                onClicked: inspected.page.open_selected_task()
            }
        }

        // The task's other changes.
        Column {
            visible: timeline.count > 0
            x: 1.25 * inspected.rem
            width: parent.width - 2.5 * inspected.rem
            bottomPadding: 14 * inspected.s
            Heading { text: I18n.texts["history.task_history"] }
            Repeater {
                id: timeline
                model: inspected.item.timeline ?? []
                Item {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "history-timeline-" + modelData.id
                    width: parent.width
                    height: 30 * inspected.s
                    Rectangle {
                        objectName: "history-timeline-line-" + entry.modelData.id
                        visible: timeline.count > 1
                        x: 7 * inspected.s
                        y: entry.index === 0 ? 15 * inspected.s : 0
                        width: 2 * inspected.s
                        height: entry.index === 0 || entry.index === timeline.count - 1 ? 15 * inspected.s : parent.height
                        color: Kit.Theme.colors.border
                    }
                    Rectangle {
                        x: entry.modelData.current ? 2 * inspected.s : 3 * inspected.s
                        anchors.verticalCenter: parent.verticalCenter
                        width: entry.modelData.current ? 12 * inspected.s : 10 * inspected.s
                        height: width
                        radius: width / 2
                        color: entry.modelData.current ? Kit.Theme.colors["primary.background"] : inspected.muted
                    }
                    Kit.Label {
                        x: 14 * inspected.s + 10 * inspected.s
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - entry_meta.width - 10 * inspected.s
                        text: entry.modelData.title
                        style: Kit.Theme.fonts.caption
                        weight: entry.modelData.current ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                    }
                    Kit.Label {
                        id: entry_meta
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: entry.modelData.meta
                        style: Kit.Theme.fonts.mono_small
                        muted: true
                        wrapMode: Text.NoWrap
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: inspected.page.select(entry.modelData.id)
                    }
                }
            }
        }
    }
}
