import QtQuick
import Vuro.Kit as Kit

// The pull-request summary: the state icon in the state's colour, the label in the monospace
// font and "+N" for the others.
Rectangle {
    id: chip
    property string icon: "git-pull-request"
    property int state_value: 0   // 0 open, 1 merged, 2 closed
    property string label
    property int others: 0
    readonly property real s: Kit.Theme.scale
    readonly property color state_color: state_value === 1 ? Kit.Theme.colors["base.magenta"]
                                        : state_value === 2 ? Kit.Theme.colors["danger.background"]
                                        : Kit.Theme.colors["success.background"]
    objectName: "pull-request-summary"
    implicitWidth: row.implicitWidth + 10 * s
    implicitHeight: row.implicitHeight + 4 * s
    radius: 6 * s
    color: Kit.Theme.colors["secondary.background"]
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4 * chip.s
        Kit.Icon {
            name: chip.icon
            color: chip.state_color
            width: 12 * chip.s
            height: 12 * chip.s
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: chip.label
            color: Kit.Theme.colors.foreground
            font.family: Kit.Theme.mono_family
            font.pixelSize: 11 * chip.s
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            visible: chip.others > 0
            text: "+" + chip.others
            opacity: 0.8
            color: Kit.Theme.colors.foreground
            font.family: Kit.Theme.mono_family
            font.pixelSize: 11 * chip.s
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
