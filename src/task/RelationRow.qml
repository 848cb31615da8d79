import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The frame of a row of the Order section: the mark on the vertical list line at 10 px, the
// line's upper and lower halves each in its own state, the curved joint towards a chain block
// when the row has one, and the content after a 26 px indent.
// Line states: 0 done, 1 open, 2 neutral, 255 none. Marks: 0 open, 1 open in `mark_color`,
// 2 done, 4 empty, 5 this task, 6 none. Chain kind: 0 later, 1 earlier, 2 none; its state is read
// as a line state.
Item {
    id: row
    property int line_above: 255
    property int line_below: 255
    property int mark: 6
    // "#RRGGBB", or empty for the muted foreground colour.
    property string mark_color
    property int chain_kind: 2
    property int chain_state: 0
    default property alias content: holder.data
    readonly property real s: Kit.Theme.scale
    implicitHeight: holder.childrenRect.height

    function line_color(state: int): color {
        if (state === 0) return Appearance.green
        if (state === 1) return Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.35)
        return Kit.Theme.colors.border
    }

    Rectangle {
        visible: row.line_above !== 255
        x: 9 * row.s
        width: 2 * row.s
        height: row.height / 2
        color: row.line_color(row.line_above)
    }
    Rectangle {
        visible: row.line_below !== 255
        x: 9 * row.s
        y: row.height / 2
        width: 2 * row.s
        height: row.height / 2
        color: row.line_color(row.line_below)
    }
    RelationElbow {
        visible: row.chain_kind !== 2
        x: 15 * row.s
        y: row.chain_kind === 0 ? row.height / 2 : 0
        width: 8 * row.s
        height: row.height / 2
        radius: 6 * row.s
        stroke: 2 * row.s
        upper: row.chain_kind === 1
        color: row.line_color(row.chain_state)
    }
    Item {
        width: 20 * row.s
        height: row.height
        Rectangle {
            visible: row.mark <= 2
            anchors.centerIn: parent
            width: 10 * row.s
            height: 10 * row.s
            radius: width / 2
            color: row.mark === 2 ? Appearance.green : Kit.Theme.colors.background
            border.width: row.mark === 2 ? 0 : 2
            border.color: row.mark === 1 && row.mark_color.length > 0 ? row.mark_color : Kit.Theme.colors["muted.foreground"]
        }
        Rectangle {
            visible: row.mark === 4
            anchors.centerIn: parent
            width: 9 * row.s
            height: 9 * row.s
            radius: width / 2
            color: Kit.Theme.colors.background
            border.width: 1
            border.color: Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.6)
        }
        Kit.Icon {
            visible: row.mark === 5
            anchors.centerIn: parent
            width: 14 * row.s
            height: 14 * row.s
            name: "diamond"
            color: Kit.Theme.colors["primary.background"]
        }
    }
    Item {
        id: holder
        x: 26 * row.s
        width: row.width - x
        height: childrenRect.height
    }
}
