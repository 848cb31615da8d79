import QtQuick
import Vuro.Kit as Kit
import Vuro.Task

// An open pull request of the repository in the link dialog: a check box (ticked when picked),
// then the title with its number over the head branch. Clicking the box hands the number over.
Row {
    id: row
    required property candidate_row candidate
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    signal toggled(double number)
    topPadding: 0.25 * rem
    bottomPadding: 0.25 * rem
    spacing: 0.5 * rem
    Rectangle {
        objectName: row.candidate.pick_id
        readonly property bool checked: row.candidate.ticked
        anchors.verticalCenter: parent.verticalCenter
        width: 16 * row.s
        height: 16 * row.s
        radius: 4 * row.s
        border.width: 1
        border.color: checked ? Kit.Theme.colors.foreground : Kit.Theme.colors.border
        color: checked ? Kit.Theme.colors.foreground : "transparent"
        Kit.Icon {
            anchors.centerIn: parent
            visible: parent.checked
            name: "check"
            color: Kit.Theme.colors.background
            width: 12 * row.s
            height: 12 * row.s
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.toggled(row.candidate.number)
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        Text {
            textFormat: Text.PlainText
            text: row.candidate.title_line
            color: Kit.Theme.colors.foreground
            font.family: Kit.Theme.font_family
            font.pixelSize: 13.5 * row.s
            font.weight: Font.Medium
        }
        Text {
            textFormat: Text.PlainText
            text: row.candidate.branch
            color: Kit.Theme.colors["muted.foreground"]
            font.family: Kit.Theme.font_family
            font.pixelSize: 12 * row.s
        }
    }
}
