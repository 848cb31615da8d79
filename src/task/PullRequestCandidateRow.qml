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
    Kit.CheckBox {
        objectName: row.candidate.pick_id
        anchors.verticalCenter: parent.verticalCenter
        checked: row.candidate.ticked
        onToggled: row.toggled(row.candidate.number)
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        Text {
            textFormat: Text.PlainText
            text: row.candidate.title_line
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.row_title_medium
        }
        Text {
            textFormat: Text.PlainText
            text: row.candidate.branch
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.meta
        }
    }
}
