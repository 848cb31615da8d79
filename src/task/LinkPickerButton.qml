pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// A button under the Order section that opens (or closes) the link picker of one direction: what
// the task needs first (an arrow up) or what comes after it (an arrow down). Lit while its
// picker is open or under the pointer.
Rectangle {
    id: pick
    required property RelationsSection section
    required property int direction  // LinkPicker.WaitsFor or LinkPicker.Blocks
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool first: direction === LinkPicker.WaitsFor
    objectName: "picker-" + direction
    width: pick_row.implicitWidth + rem
    height: 28 * s
    radius: 8 * s
    color: pick_area.containsMouse || section.picker === direction
           ? Kit.Theme.colors["secondary.background"] : "transparent"
    Row {
        id: pick_row
        anchors.centerIn: parent
        spacing: 0.375 * pick.rem
        Kit.Icon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13 * pick.s
            height: 13 * pick.s
            name: pick.first ? "arrow-up" : "arrow-down"
            color: Kit.Theme.colors["primary.background"]
        }
        Kit.Label {
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.NoWrap
            text: pick.first ? I18n.texts["task.add_first"] : I18n.texts["task.add_then"]
            color: Kit.Theme.colors["primary.background"]
            style: Kit.Theme.fonts.detail_medium
        }
    }
    MouseArea {
        id: pick_area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pick.section.toggle_picker(pick.direction)
    }
}
