pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App

// An agent run: its agent, status and running time, the current step while it works, its error,
// and its controls. Compact inside a thread (a small avatar in the header, no lead column).
ActivityTimelineRow {
    id: item
    required property ActivityView activity
    required property var run
    property bool compact: false
    objectName: "run-" + run.id
    has_lead: !compact
    lead: PersonAvatar {
        visible: item.run.has_agent
        anchors.horizontalCenter: parent.horizontalCenter
        avatar: item.run.avatar
    }
    ActivityHeader {
        width: parent.width
        name: item.run.name
        show_avatar: item.compact && item.run.has_agent
        avatar: item.run.small_avatar
        ActivityStatus {
            activity: item.activity
            status_text: item.run.status
            tone: item.run.color
            started: item.run.started
            finished: item.run.finished
        }
    }
    ActivityErrorBox {
        visible: item.run.step !== undefined
        muted: true
        text: item.run.step ?? ""
    }
    ActivityErrorBox {
        visible: item.run.error !== undefined
        text: item.run.error ?? ""
    }
    ActivityRunControls {
        objectName: "run-controls-" + item.run.id
        x: -8 * Kit.Theme.scale
        width: parent.width + 8 * Kit.Theme.scale
        activity: item.activity
        run: item.run
    }
}
