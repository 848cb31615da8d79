pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App

// A run's status label: the status and, once started, its running time, in the status colour.
Text {
    id: status
    required property ActivityView activity
    property string status_text
    property string tone
    property var started
    property var finished
    readonly property real s: Kit.Theme.scale
    textFormat: Text.PlainText
    leftPadding: 0.5 * Kit.Theme.text_size
    rightPadding: leftPadding
    height: 20 * s
    verticalAlignment: Text.AlignVCenter
    text: activity.run_label(status_text, started, finished, activity.now)
    color: tone === "green" ? Appearance.green
         : tone === "danger" ? Kit.Theme.colors["danger.background"] : Kit.Theme.colors["muted.foreground"]
    font: Kit.Theme.fonts.mono_badge
}
