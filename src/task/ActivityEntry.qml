import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.Card

// One row of the activity list, drawn by its kind (ActivityView::RowKind): the "New" mark, a day
// divider, a comment thread, an agent run, an automation run, a change group, a GitHub event, the
// "more changes" row of a fold, or the row of hidden entries.
// The kinds' views read the row through their loader (ActivityEntryBody), their parent.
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

    ActivityEntryBody {
        id: body
        width: entry_item.width
        active: entry_item.near
        activity: entry_item.activity
        entry: entry_item.entry
        row_key: entry_item.row_key
        viewport: entry_item.viewport
        sourceComponent: [new_mark, day, thread, agent, automation, changes, github, fold, gap][entry_item.kind]
    }

    Component {
        id: new_mark
        ActivityDivider {
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            objectName: "activity-new-mark"
            is_new: true
            label: host?.entry.label ?? ""
        }
    }
    Component {
        id: day
        ActivityDivider {
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            objectName: "day-" + (host?.row_key ?? "")
            label: host?.entry.label ?? ""
        }
    }
    Component {
        id: thread
        Column {
            id: thread_view
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            readonly property real s: Kit.Theme.scale
            readonly property real rem: Kit.Theme.text_size
            spacing: 0.75 * rem
            ActivityComment {
                width: thread_view.width
                activity: thread_view.host?.activity ?? null
                comment: thread_view.host?.entry.root
                viewport: thread_view.host?.viewport ?? null
            }
            Item {
                visible: (thread_view.host?.entry.replies.length ?? 0) > 0
                width: thread_view.width
                implicitHeight: replies.implicitHeight
                Rectangle {
                    x: 40 * thread_view.s
                    width: 2
                    height: parent.height
                    color: Kit.Theme.colors.border
                }
                Column {
                    id: replies
                    x: 40 * thread_view.s + 2 + 0.75 * thread_view.rem
                    width: parent.width - x
                    spacing: 0.75 * thread_view.rem
                    Repeater {
                        model: thread_view.host?.entry.replies ?? []
                        // One reply: a comment, an agent run or a day divider, made from its
                        // file with the thread's values (the delegate reaches the thread's
                        // loader through its parents: column, line box, thread, loader).
                        delegate: ActivityEntryBody {
                            id: reply
                            required property var modelData
                            required property int index
                            readonly property Item column: parent
                            readonly property ActivityEntryBody thread_host:
                                (column?.parent?.parent?.parent ?? null) as ActivityEntryBody
                            width: column?.width ?? 0
                            Component.onCompleted: {
                                const host = reply.thread_host
                                if (reply.modelData.type === "comment")
                                    setSource(Qt.resolvedUrl("ActivityComment.qml"),
                                              { activity: host?.activity ?? null, comment: reply.modelData,
                                                viewport: host?.viewport ?? null })
                                else if (reply.modelData.type === "run")
                                    setSource(Qt.resolvedUrl("ActivityRun.qml"),
                                              { activity: host?.activity ?? null, run: reply.modelData, compact: true })
                                else
                                    setSource(Qt.resolvedUrl("ActivityDivider.qml"),
                                              { objectName: "thread-day-" + (host?.row_key ?? "") + "-" + reply.index,
                                                indent: 0, label: reply.modelData.label })
                            }
                        }
                    }
                }
            }
        }
    }
    Component {
        id: agent
        ActivityRun {
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            activity: host?.activity ?? null
            run: host?.entry
        }
    }
    Component {
        id: automation
        ActivityAutomation {
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            activity: host?.activity ?? null
            entry: host?.entry
        }
    }
    Component {
        id: changes
        ActivityChanges {
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            activity: host?.activity ?? null
            entry: host?.entry
        }
    }
    Component {
        id: github
        ActivityGitHub {
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            activity: host?.activity ?? null
            entry: host?.entry
        }
    }
    Component {
        id: fold
        ActivityTimelineRow {
            id: fold_row
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            lead: ActivityBubble { icon: "ellipsis" }
            Kit.SmallButton {
                objectName: fold_row.host?.row_key ?? ""
                small: true
                text: fold_row.host?.entry.label ?? ""
                onClicked: fold_row.host?.activity.open_fold(fold_row.host.row_key)
            }
        }
    }
    Component {
        id: gap
        // The row over which the probe lies, at its full size.
        Item {
            id: gap_view
            readonly property ActivityEntryBody host: parent as ActivityEntryBody
            implicitHeight: gap_row.implicitHeight
            ActivityTimelineRow {
                id: gap_row
                width: parent.width
                lead: ActivityBubble { icon: "ellipsis" }
                Kit.SmallButton {
                    objectName: gap_view.host?.row_key ?? ""
                    small: true
                    icon: gap_view.host?.entry.on_view ? "chevron-down" : "chevron-up"
                    text: gap_view.host?.entry.label ?? ""
                    onClicked: gap_view.host?.activity.reveal_gap(gap_view.host.row_key)
                }
            }
            // A gap below the focus reveals its first entries as it comes into view, however
            // it got there; the one above waits for a click. The reveal rebuilds the rows, this
            // one among them: it runs once the frame is over.
            ActivityProbe {
                objectName: "probe-" + (gap_view.host?.row_key ?? "")
                anchors.fill: parent
                viewport: gap_view.host?.viewport ?? null
                watching: gap_view.host?.entry.on_view ?? false
                onEntered: gap_view.host?.activity.reveal_gap_soon(gap_view.host.row_key)
            }
        }
    }
}
