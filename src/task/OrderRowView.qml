import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// One row of the Order section, drawn from its record (relations_view::OrderRow): the heading
// and empty lines, a neighbour, the open task, and the rows of a chain block (its toggle, the
// row that shows the hidden rest, a chain task) in their connector frames.
Item {
    id: row
    required property RelationsSection section
    required property int kind
    required property string element_id
    required property string text
    required property string date
    required property bool done
    required property int mark
    required property string mark_color
    required property int line_above
    required property int line_below
    required property int chain_kind
    required property int chain_state
    required property bool removable
    required property bool blocks
    required property string task_id
    required property string neighbour_id
    required property string tooltip
    required property bool open
    required property bool indented
    required property bool chain_above
    required property bool chain_below
    required property bool inner_above
    required property bool inner_below
    required property bool elbow
    required property int chain_line
    required property int direction
    required property int node
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool is_chain: kind >= OrderKind.ChainToggle
    readonly property color muted: Kit.Theme.colors["muted.foreground"]
    readonly property color hover_fill: Kit.Theme.colors["secondary.background"]
    implicitHeight: is_chain ? Math.max(28 * s, chain_content.implicitHeight) : frame.implicitHeight

    function line_color(state: int): color {
        if (state === 0) return Appearance.green
        if (state === 1) return Kit.Theme.with_opacity(muted, 0.35)
        return Kit.Theme.colors.border
    }
    readonly property color chain_color: chain_line === 0 ? Appearance.green
        : chain_line === 1 ? Kit.Theme.with_opacity(muted, 0.35) : Kit.Theme.colors.border

    // The rows of the list line.
    RelationRow {
        id: frame
        visible: !row.is_chain
        width: row.width
        height: row.is_chain ? 0 : implicitHeight
        line_above: row.line_above
        line_below: row.line_below
        mark: row.mark
        mark_color: row.mark_color
        chain_kind: row.chain_kind
        chain_state: row.chain_state

        // Headings: the small label at the bottom of a 22 px box.
        Item {
            visible: row.kind === OrderKind.Heading
            width: parent.width
            height: visible ? 22 * row.s : 0
            Text {
                textFormat: Text.PlainText
                anchors.bottom: parent.bottom
                bottomPadding: 2 * row.s
                text: row.text
                color: row.muted
                font: Kit.Theme.fonts.weekday
            }
        }
        // The muted line of an empty side.
        Text {
            visible: row.kind === OrderKind.Empty
            textFormat: Text.PlainText
            height: visible ? 32 * row.s : 0
            verticalAlignment: Text.AlignVCenter
            text: row.text
            color: row.muted
            font: Kit.Theme.fonts.row_title
        }
        // The open task's pill.
        Item {
            visible: row.kind === OrderKind.ThisTask
            objectName: visible ? row.element_id : ""
            width: parent.width
            height: visible ? 32 * row.s : 0
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: pill.implicitWidth + 1 * row.rem
                height: pill.implicitHeight + 0.25 * row.rem
                radius: 6 * row.s
                color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.1)
                Text {
                    id: pill
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: row.text
                    color: Kit.Theme.colors["primary.background"]
                    font: Kit.Theme.fonts.row_title_strong
                }
            }
        }
        // A neighbour: title, done chip or end date, the remove button on hover.
        Rectangle {
            id: neighbour
            visible: row.kind === OrderKind.Neighbour
            objectName: visible ? row.element_id : ""
            width: parent.width
            height: visible ? 32 * row.s : 0
            radius: 8 * row.s
            // The row and everything on it (the remove button too) are one hover group: a
            // HoverHandler stays hovered while the pointer is over a child with its own hover.
            color: neighbour_hover.hovered ? row.hover_fill : "transparent"
            HoverHandler {
                id: neighbour_hover
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.section.open_task(row.task_id)
            }
            Row {
                x: 0.5 * row.rem
                width: parent.width - 1 * row.rem
                height: parent.height
                spacing: 0.5 * row.rem
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - trailing.width - parent.spacing
                    text: row.text
                    elide: Text.ElideRight
                    color: row.done ? row.muted : Kit.Theme.colors.foreground
                    font: Kit.Theme.fonts.row_title
                }
                Row {
                    id: trailing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * row.rem
                    TintChip {
                        visible: row.done
                        anchors.verticalCenter: parent.verticalCenter
                        label: I18n.texts["task.done"]
                        tint: Appearance.green
                    }
                    SectionHeading {
                        visible: !row.done && row.date.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.date
                    }
                    Rectangle {
                        objectName: row.removable ? "unlink-" + row.task_id : ""
                        visible: row.removable
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13 * row.s + 0.25 * row.rem
                        height: width
                        radius: 6 * row.s
                        // Shown while the pointer is over the row.
                        opacity: neighbour_hover.hovered ? 1 : 0
                        color: unlink_area.containsMouse ? row.hover_fill : "transparent"
                        Kit.Icon {
                            anchors.centerIn: parent
                            width: 13 * row.s
                            height: 13 * row.s
                            name: "x"
                            color: row.muted
                        }
                        MouseArea {
                            id: unlink_area
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: row.section.unlink(row.task_id, row.blocks)
                        }
                    }
                }
            }
        }
    }

    // The rows of a chain block, in their connector frame.
    Item {
        visible: row.is_chain
        anchors.fill: parent
        Rectangle {
            visible: row.line_above !== 255
            x: 9 * row.s; width: 2 * row.s; height: parent.height / 2
            color: row.line_color(row.line_above)
        }
        Rectangle {
            visible: row.line_below !== 255
            x: 9 * row.s; y: parent.height / 2; width: 2 * row.s; height: parent.height / 2
            color: row.line_color(row.line_below)
        }
        Rectangle {
            visible: row.chain_above
            x: 21 * row.s; width: 2 * row.s; height: parent.height / 2
            color: row.chain_color
        }
        Rectangle {
            visible: row.chain_below
            x: 21 * row.s; y: parent.height / 2; width: 2 * row.s; height: parent.height / 2
            color: row.chain_color
        }
        Rectangle {
            visible: row.inner_above
            x: 35 * row.s; width: 2 * row.s; height: parent.height / 2
            color: row.chain_color
        }
        Rectangle {
            visible: row.inner_below
            x: 35 * row.s; y: parent.height / 2; width: 2 * row.s; height: parent.height / 2
            color: row.chain_color
        }
        RelationElbow {
            visible: row.elbow
            x: 26 * row.s
            y: row.direction === 0 ? 0 : parent.height / 2
            width: 11 * row.s
            height: parent.height / 2
            radius: 6 * row.s
            stroke: 2 * row.s
            upper: row.direction === 0
            color: row.chain_color
        }
        // The node on the line.
        Rectangle {
            visible: row.node !== ChainNode.None
            x: (row.indented ? 32 : 18) * row.s
            anchors.verticalCenter: parent.verticalCenter
            width: 8 * row.s
            height: 8 * row.s
            radius: width / 2
            color: row.node === ChainNode.ToggleDot ? (row.done ? Kit.Theme.with_opacity(Appearance.green, 0.55) : Kit.Theme.colors.border)
                 : row.node === ChainNode.DoneDot ? Appearance.green : Kit.Theme.colors.background
            border.width: row.node === ChainNode.Ring ? 2 * row.s : 0
            border.color: row.mark_color.length > 0 ? row.mark_color : row.muted
        }
    }
    Item {
        id: chain_content
        visible: row.is_chain
        x: (row.indented ? 60 : 46) * row.s
        width: row.width - x
        height: row.height
        // The toggle: its text and chevron.
        Rectangle {
            visible: row.kind === OrderKind.ChainToggle
            objectName: visible ? row.element_id : ""
            x: -6 * row.s
            anchors.verticalCenter: parent.verticalCenter
            width: toggle_row.implicitWidth + 12 * row.s
            height: 24 * row.s
            radius: 6 * row.s
            color: toggle_area.containsMouse ? row.hover_fill : "transparent"
            Row {
                id: toggle_row
                x: 6 * row.s
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.25 * row.rem
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.text
                    color: row.muted
                    font: Kit.Theme.fonts.tiny
                }
                Kit.Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13 * row.s
                    height: 13 * row.s
                    name: row.open ? "chevron-up" : "chevron-down"
                    color: row.muted
                }
            }
            MouseArea {
                id: toggle_area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.section.toggle_chain(row.neighbour_id)
            }
        }
        // The row that shows the hidden rest.
        Text {
            visible: row.kind === OrderKind.ChainMore
            objectName: visible ? row.element_id : ""
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            color: Kit.Theme.colors["primary.background"]
            font: Kit.Theme.fonts.tiny
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.section.show_full_chain(row.neighbour_id)
            }
        }
        // A chain task.
        Rectangle {
            visible: row.kind === OrderKind.ChainTask
            objectName: visible ? row.element_id : ""
            x: -8 * row.s
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width + 8 * row.s
            height: 28 * row.s
            radius: 7 * row.s
            color: task_area.containsMouse ? row.hover_fill : "transparent"
            Row {
                x: 0.5 * row.rem
                width: parent.width - 1 * row.rem
                height: parent.height
                spacing: 0.5 * row.rem
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - task_trailing.width - parent.spacing
                    text: row.text
                    elide: Text.ElideRight
                    color: row.done ? row.muted : Kit.Theme.colors.foreground
                    font: Kit.Theme.fonts.detail
                }
                Row {
                    id: task_trailing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * row.rem
                    Row {
                        visible: row.done
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.125 * row.rem
                        Kit.Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12 * row.s
                            height: 12 * row.s
                            name: "check"
                            color: Appearance.green
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: I18n.texts["task.done"]
                            color: Appearance.green
                            font: Kit.Theme.fonts.meta
                        }
                    }
                    SectionHeading {
                        visible: !row.done && row.date.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.date
                    }
                    Kit.Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13 * row.s
                        height: 13 * row.s
                        name: "arrow-up-right"
                        color: row.muted
                    }
                }
            }
            MouseArea {
                id: task_area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.section.open_task(row.task_id)
            }
            Kit.Tooltip { text: row.tooltip }
        }
    }
}
