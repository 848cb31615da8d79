pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App
import Vuro.Card

// A run's buttons: its log, and stop (while it works) or run again, for those who may comment.
// They wrap onto a second line in a narrow panel.
Flow {
    id: controls
    required property ActivityView activity
    required property var run
    spacing: 0.25 * Kit.Theme.text_size
    Kit.SmallButton {
        objectName: "log-" + controls.run.id
        text: I18n.texts["task.log"]
        onClicked: controls.activity.open_log(controls.run.id)
    }
    Kit.SmallButton {
        // The stop flag is the one of the drawn button, also when the run ended since.
        readonly property bool stop: controls.run.working
        objectName: "act-" + controls.run.id
        visible: controls.run.can_act
        text: stop ? I18n.texts["task.stop"] : I18n.texts["task.restart"]
        // Stop in the kit's danger style (filled), as on the agent's card; run again quiet.
        base_color: stop ? Kit.Theme.colors["danger.background"] : "transparent"
        hover_color: stop ? Kit.Theme.colors["danger.hover.background"] : Kit.Theme.with_opacity(text_color, 0.12)
        text_color: stop ? Kit.Theme.colors["danger.foreground"] : Kit.Theme.colors.foreground
        onClicked: controls.activity.run_control(controls.run.id, stop)
    }
}
