pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.RichText

// The formatting toolbar of one editor: a wrapping row of 28 × 28 icon buttons with dividers
// between the groups. A press never takes the keyboard focus, so the editor keeps its focus and
// its selection; a click runs the button's operation. The pressed looks follow the editor
// through `tools.refresh()`, which the editor's owner calls on every selection change.
Flow {
    id: toolbar
    objectName: "rich-toolbar"
    required property ToolbarState tools
    // false: the undo and redo group stays hidden (a view that shows history buttons of its own).
    property bool history_shown: true
    readonly property real unit: Kit.Theme.scale

    spacing: 2 * unit

    Repeater {
        model: toolbar.tools ? toolbar.tools.buttons : null
        delegate: Row {
            id: entry
            required property string button_id
            required property string icon
            required property string tooltip_key
            required property string hint
            required property bool pressed
            required property bool available
            required property bool divider_before

            visible: toolbar.history_shown || (entry.button_id !== "tool-undo" && entry.button_id !== "tool-redo")
            spacing: 2 * toolbar.unit
            height: 28 * toolbar.unit

            // A divider: a 1-pixel line with 4 on either side.
            Item {
                visible: entry.divider_before
                width: 1 + 8 * toolbar.unit
                height: parent.height
                Rectangle {
                    objectName: entry.button_id + "-divider"
                    anchors.centerIn: parent
                    width: 1
                    height: 16 * toolbar.unit
                    color: Kit.Theme.colors.border
                }
            }

            // The box: dimmed while the button can do nothing (history buttons only).
            Item {
                objectName: entry.button_id + "-box"
                width: 28 * toolbar.unit
                height: 28 * toolbar.unit
                opacity: entry.available ? 1 : 0.4

                Rectangle {
                    id: face
                    objectName: entry.button_id
                    anchors.fill: parent
                    radius: 6 * toolbar.unit
                    readonly property bool pressed_look: entry.pressed
                    color: entry.pressed || area.containsMouse ? Kit.Theme.colors["secondary.background"] : "transparent"

                    Kit.Icon {
                        anchors.centerIn: parent
                        width: 15 * toolbar.unit
                        height: 15 * toolbar.unit
                        name: entry.icon
                        color: entry.pressed ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                    }

                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        acceptedButtons: Qt.LeftButton
                        // Taking no focus keeps the editor's focus and selection.
                        preventStealing: true
                        onClicked: toolbar.tools.press(entry.button_id)
                    }

                    Kit.Tooltip {
                        objectName: entry.button_id + "-tooltip"
                        text: (I18n.texts[entry.tooltip_key] ?? "") + (entry.hint.length > 0 ? " · " + entry.hint : "")
                    }
                }
            }
        }
    }
}
