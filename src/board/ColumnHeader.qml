import QtQuick
import Vuro.Kit as Kit
import Vuro.Card

// A column's header: the colour dot, the name, the done mark, the count badge and, last, the
// menu element the owner puts in (the live menu trigger, or an inert copy in a held column);
// below them the description, when it holds more than white space, in at most two lines.
Item {
    id: header
    property string column_id
    property string name
    property string dot_color
    property bool is_done: false
    property int count: 0
    property string description
    readonly property bool described: description.trim().length > 0
    default property alias menu: menu_slot.data
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    implicitHeight: 0.75 * rem + first_row.height + (described ? 0.25 * rem + description_label.height : 0) + 0.5 * rem

    Item {
        id: first_row
        x: 14 * header.s
        y: 0.75 * header.rem
        width: header.width - 28 * header.s
        height: Math.max(28 * header.s, name_label.implicitHeight)

        Rectangle {
            id: dot
            anchors.verticalCenter: parent.verticalCenter
            width: 10 * header.s
            height: width
            radius: width / 2
            color: Swatches.parse(header.dot_color) ?? Kit.Theme.colors["muted.foreground"]
        }
        Kit.Label {
            id: name_label
            anchors.left: dot.right
            anchors.leftMargin: 0.5 * header.rem
            anchors.right: tail.left
            anchors.rightMargin: 0.5 * header.rem
            anchors.verticalCenter: parent.verticalCenter
            style: Kit.Theme.fonts.card_title
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: header.name
        }
        Row {
            id: tail
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * header.rem
            // Only a done column has the mark (and its tooltip, which watches the pointer).
            Loader {
                id: done_mark
                active: header.is_done
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                source: "ColumnDoneMark.qml"
                Binding {
                    target: done_mark.item
                    property: "column_id"
                    value: header.column_id
                    when: done_mark.status === Loader.Ready
                }
            }
            Rectangle {
                objectName: "count-" + header.column_id
                anchors.verticalCenter: parent.verticalCenter
                width: count_label.implicitWidth + 14 * header.s
                height: count_label.implicitHeight + 2 * header.s
                radius: height / 2
                color: Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.07)
                Text {
                    id: count_label
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: String(header.count)
                    font: Kit.Theme.fonts.mono_badge
                    color: Kit.Theme.colors["muted.foreground"]
                }
            }
            Item {
                id: menu_slot
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
            }
        }
    }

    Text {
        id: description_label
        objectName: "column-description-" + header.column_id
        visible: header.described
        x: first_row.x
        y: first_row.y + first_row.height + 0.25 * header.rem
        width: first_row.width
        text: header.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        clip: true
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.35
        font: Kit.Theme.fonts.detail
        color: Kit.Theme.colors["muted.foreground"]
    }
}
