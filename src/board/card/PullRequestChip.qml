import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card

// The pull-request summary in one line: the state icon, the label in the monospace font and
// "+N" for the others, coloured by the shown one's state. Merged: the green accent (16 % of its
// alpha behind); closed: muted; open or unknown: one theme colour for text and icon, at 14 %
// behind.
Rectangle {
    id: chip
    property string icon: "git-pull-request"
    property int state_value: PullRequestLook.Open  // anything else counts as open
    property string label
    property int others: 0
    readonly property real s: Kit.Theme.scale
    readonly property color open_color: Kit.Theme.colors["base.blue"]
    readonly property color icon_color: state_value === PullRequestLook.Merged ? Appearance.green
                                        : state_value === PullRequestLook.Closed ? Kit.Theme.colors["muted.foreground"]
                                        : open_color
    readonly property color text_color: state_value === PullRequestLook.Merged ? Kit.Theme.colors.foreground
                                        : state_value === PullRequestLook.Closed ? Kit.Theme.colors["muted.foreground"]
                                        : open_color
    objectName: "pull-request-summary"
    implicitWidth: row.implicitWidth + 12 * s
    implicitHeight: row.implicitHeight + 2 * s
    radius: 6 * s
    color: state_value === PullRequestLook.Merged ? Kit.Theme.with_opacity(Appearance.green, 0.16)
           : state_value === PullRequestLook.Closed ? Kit.Theme.colors["muted.background"]
           : Kit.Theme.with_opacity(open_color, 0.14)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3 * chip.s
        Kit.Icon {
            name: chip.icon
            color: chip.icon_color
            width: 12 * chip.s
            height: 12 * chip.s
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: chip.label
            color: chip.text_color
            font: Kit.Theme.fonts.mono_small_strong
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            visible: chip.others > 0
            text: "+" + chip.others
            opacity: 0.8
            color: chip.text_color
            font: Kit.Theme.fonts.mono_small_strong
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
