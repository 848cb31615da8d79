import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.Card

// One row of the activity list, drawn by its kind (ActivityView::RowKind): the "New" mark, a day
// divider, a comment thread, an agent run, an automation run, a change group, a GitHub event, the
// "more changes" row of a fold, or the row of hidden entries.
// The kinds' components are made by the Loader of a delegate row, which bound components do not
// allow (Qt 6.4), so they read the row's properties through its id.
// qmllint disable unqualified
Item {
    id: entry_item
    required property ActivityView activity
    required property string row_key
    required property int kind
    required property var entry
    property Item viewport: null
    // Made only near the viewport; away from it the row keeps the height it last had.
    property bool near: true
    property real kept_height: 48 * s
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "entry-" + row_key
    implicitHeight: body.item ? (body.item as Item).implicitHeight : kept_height
    onImplicitHeightChanged: if (body.item) kept_height = implicitHeight

    Loader {
        id: body
        width: entry_item.width
        active: entry_item.near
        sourceComponent: [new_mark, day, thread, agent, automation, changes, github, fold, gap][entry_item.kind]
    }

    Component {
        id: new_mark
        ActivityDivider { objectName: "activity-new-mark"; is_new: true; label: entry_item.entry.label }
    }
    Component {
        id: day
        ActivityDivider { objectName: "day-" + entry_item.row_key; label: entry_item.entry.label }
    }
    Component {
        id: thread
        Column {
            spacing: 0.75 * entry_item.rem
            ActivityComment {
                width: parent.width
                activity: entry_item.activity
                comment: entry_item.entry.root
                viewport: entry_item.viewport
            }
            Item {
                visible: entry_item.entry.replies.length > 0
                width: parent.width
                implicitHeight: replies.implicitHeight
                Rectangle {
                    x: 40 * entry_item.s
                    width: 2
                    height: parent.height
                    color: Kit.Theme.colors.border
                }
                Column {
                    id: replies
                    x: 40 * entry_item.s + 2 + 0.75 * entry_item.rem
                    width: parent.width - x
                    spacing: 0.75 * entry_item.rem
                    Repeater {
                        model: entry_item.entry.replies
                        delegate: Loader {
                            id: reply
                            required property var modelData
                            required property int index
                            width: replies.width
                            sourceComponent: modelData.type === "comment" ? reply_comment
                                           : modelData.type === "run" ? reply_run : reply_day
                            Component {
                                id: reply_comment
                                ActivityComment {
                                    activity: entry_item.activity
                                    comment: reply.modelData
                                    viewport: entry_item.viewport
                                }
                            }
                            Component {
                                id: reply_run
                                ActivityRun { activity: entry_item.activity; run: reply.modelData; compact: true }
                            }
                            Component {
                                id: reply_day
                                ActivityDivider { objectName: "thread-day-" + entry_item.row_key + "-" + reply.index; indent: 0; label: reply.modelData.label }
                            }
                        }
                    }
                }
            }
        }
    }
    Component {
        id: agent
        ActivityRun { activity: entry_item.activity; run: entry_item.entry }
    }
    Component {
        id: automation
        ActivityAutomation { activity: entry_item.activity; entry: entry_item.entry }
    }
    Component {
        id: changes
        ActivityChanges { activity: entry_item.activity; entry: entry_item.entry }
    }
    Component {
        id: github
        ActivityGitHub { activity: entry_item.activity; entry: entry_item.entry }
    }
    Component {
        id: fold
        ActivityTimelineRow {
            lead: ActivityBubble { icon: "ellipsis" }
            Kit.SmallButton {
                objectName: entry_item.row_key
                small: true
                text: entry_item.entry.label
                onClicked: entry_item.activity.open_fold(entry_item.row_key)
            }
        }
    }
    Component {
        id: gap
        // The row over which the probe lies, at its full size.
        Item {
            implicitHeight: gap_row.implicitHeight
            ActivityTimelineRow {
                id: gap_row
                width: parent.width
                lead: ActivityBubble { icon: "ellipsis" }
                Kit.SmallButton {
                    objectName: entry_item.row_key
                    small: true
                    icon: entry_item.entry.on_view ? "chevron-down" : "chevron-up"
                    text: entry_item.entry.label
                    onClicked: entry_item.activity.reveal_gap(entry_item.row_key)
                }
            }
            // A gap below the focus reveals its first entries as it comes into view, however
            // it got there; the one above waits for a click. The reveal rebuilds the rows, this
            // one among them: it runs once the frame is over.
            ActivityProbe {
                objectName: "probe-" + entry_item.row_key
                anchors.fill: parent
                viewport: entry_item.viewport
                watching: entry_item.entry.on_view
                onEntered: entry_item.activity.reveal_gap_soon(entry_item.row_key)
            }
        }
    }
}
