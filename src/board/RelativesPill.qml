pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The pill of a column's row of relatives out of sight (upper: above the list): how many, and a
// press scrolls the nearest one into view.
Item {
    id: pill
    required property ColumnMarks marks
    required property bool upper
    readonly property int count: upper ? marks.cards.relatives_above : marks.cards.relatives_below
    readonly property color tint: marks.tint
    readonly property real s: Kit.Theme.scale
    Rectangle {
        anchors.centerIn: parent
        width: row_content.implicitWidth + 1.5 * Kit.Theme.text_size
        height: parent.height
        radius: height / 2
        color: Kit.Theme.with_opacity(pill.tint, 0.18)
        border.width: 1
        border.color: Kit.Theme.with_opacity(pill.tint, 0.4)
        Row {
            id: row_content
            anchors.centerIn: parent
            spacing: 0.25 * Kit.Theme.text_size
            Kit.Icon {
                anchors.verticalCenter: parent.verticalCenter
                width: 13 * pill.s
                height: width
                name: pill.upper ? "arrow-up" : "arrow-down"
                color: pill.tint
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: pill.upper ? I18n.plural(I18n.plurals["board.relatives_above"], pill.count)
                                 : I18n.plural(I18n.plurals["board.relatives_below"], pill.count)
                font: Kit.Theme.fonts.meta_strong
                color: pill.tint
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: pill.marks.view.scroll_to_relative(pill.marks.column_id, pill.upper) }
    }
}
