import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The task's column as a button; its menu lists the board's columns, and picking one (the
// current one too) asks the host to move the task there.
Item {
    id: picker
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    function dismiss() { popover.dismiss() }
    implicitWidth: popover.implicitWidth
    implicitHeight: popover.implicitHeight

    Kit.Popover {
        id: popover
        popover_id: picker.objectName + "-menu"
        // The popover's content is made by the kit's popover, outside this file: it reads this file's ids.
        // qmllint disable unqualified
        content: Component {
            Column {
                padding: 4 * picker.s
                Repeater {
                    model: picker.panel.columns
                    SmallButton {
                        required property var modelData
                        objectName: picker.objectName + "-" + modelData.id
                        small: true
                        text: modelData.name
                        onClicked: {
                            picker.panel.move_to_column(modelData.id)
                            picker.dismiss()
                        }
                    }
                }
            }
        }
        // qmllint enable unqualified
        SmallButton {
            small: true
            text: picker.panel.status_name.length > 0 ? picker.panel.status_name : "—"
            icon: "chevrons-up-down"
        }
    }
}
