pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App
import Vuro.Card

// An automation run: its name, status and number, its error, and the button to its output page.
ActivityTimelineRow {
    id: automation
    required property ActivityView activity
    required property var entry
    readonly property real rem: Kit.Theme.text_size
    lead: ActivityBubble {
        icon: "workflow"
        tint: automation.entry.failed ? Kit.Theme.colors["danger.background"] : Kit.Theme.colors["muted.foreground"]
        fill: automation.entry.failed ? Kit.Theme.with_opacity(Kit.Theme.colors["danger.background"], 0.15)
                                      : Kit.Theme.colors["secondary.background"]
    }
    ActivityHeader {
        width: parent.width
        name: automation.entry.name
        avatar: automation.entry.avatar
        ActivityStatus {
            activity: automation.activity
            status_text: automation.entry.status
            tone: automation.entry.color
            started: automation.entry.started
            finished: automation.entry.finished
        }
        Text {
            textFormat: Text.PlainText
            height: 20 * automation.s
            verticalAlignment: Text.AlignVCenter
            text: automation.entry.number
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.mono_small
        }
    }
    ActivityErrorBox {
        visible: automation.entry.error !== undefined
        text: automation.entry.error ?? ""
    }
    Kit.SmallButton {
        x: -8 * automation.s
        objectName: "output-" + automation.entry.id
        text: I18n.texts["task.output"]
        onClicked: automation.activity.open_url(automation.entry.output_url)
    }
}
