import QtQuick
import Vuro.Kit as Kit
import Vuro.Card
import Vuro.Task

// The assignees the compact picker folds away: the first three avatars stacked and "+N", which
// opens a list of them all with their status; choosing one does nothing.
Row {
    id: folded
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    spacing: 0.25 * rem

    AvatarStack {
        anchors.verticalCenter: parent.verticalCenter
        size: 22 * folded.s
        avatars: folded.panel.folded_stack
    }
    Kit.Popover {
        id: popover
        popover_id: "folded-assignees-menu"
        anchors.verticalCenter: parent.verticalCenter
        content: Component { FoldedAssigneesMenu {} }
        Kit.SmallButton {
            objectName: "more-assignees"
            small: true
            text: "+" + folded.panel.folded_assignees.count
        }
    }
    // The popover makes the list in its own file, so the list gets the panel from here.
    Binding {
        when: popover.panel !== null
        target: popover.panel
        property: "panel"
        value: folded.panel
    }
}
