pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task

// The search dropdown under the field in use: the create row (child field only), the found
// tasks under their header, or the nothing-found line once the search has finished. Its rows
// come from the section (relations_view::PickerRow); clicks go back to it. The frame shows
// whenever the query is not blank, empty while a search for it has found nothing yet.
Item {
    id: dropdown
    required property RelationsSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    visible: section.dropdown_shown
    implicitHeight: visible ? rows.implicitHeight + 0.5 * rem + 0.25 * rem : 0

    Kit.PopoverFrame {
        objectName: "relations-dropdown"
        x: 0.25 * dropdown.rem
        y: 0.25 * dropdown.rem
        width: dropdown.width - 0.5 * dropdown.rem
        height: rows.implicitHeight + 0.5 * dropdown.rem
        Column {
            id: rows
            x: 0.25 * dropdown.rem
            y: 0.25 * dropdown.rem
            width: parent.width - 0.5 * dropdown.rem
            Repeater {
                model: dropdown.section.dropdown
                delegate: Item {
                    id: entry
                    required property int kind
                    required property string element_id
                    required property string text
                    required property string dot_color
                    required property string short_id
                    required property string task_id
                    width: rows.width
                    height: kind === 1 ? header.implicitHeight : kind === 3 ? nothing.implicitHeight : 32 * dropdown.s

                    Text {
                        id: header
                        visible: entry.kind === 1
                        textFormat: Text.PlainText
                        leftPadding: 0.5 * dropdown.rem
                        topPadding: 0.375 * dropdown.rem
                        bottomPadding: 0.125 * dropdown.rem
                        text: entry.text
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.weekday
                    }
                    Text {
                        id: nothing
                        visible: entry.kind === 3
                        objectName: visible ? "relations-nothing-found" : ""
                        textFormat: Text.PlainText
                        leftPadding: 0.5 * dropdown.rem
                        topPadding: 0.375 * dropdown.rem
                        bottomPadding: 0.375 * dropdown.rem
                        text: entry.text
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.meta
                    }
                    // The create row and the found rows: a clickable option row.
                    Rectangle {
                        visible: entry.kind === 0 || entry.kind === 2
                        objectName: visible ? entry.element_id : ""
                        anchors.fill: parent
                        radius: 8 * dropdown.s
                        color: option_area.containsMouse ? Kit.Theme.colors["secondary.background"] : "transparent"
                        Row {
                            x: 0.5 * dropdown.rem
                            width: parent.width - 1 * dropdown.rem
                            height: parent.height
                            spacing: 0.625 * dropdown.rem
                            Kit.Icon {
                                visible: entry.kind === 0
                                anchors.verticalCenter: parent.verticalCenter
                                width: visible ? 14 * dropdown.s : 0
                                height: 14 * dropdown.s
                                name: "plus"
                                color: Kit.Theme.colors["primary.background"]
                            }
                            Rectangle {
                                visible: entry.kind === 2
                                anchors.verticalCenter: parent.verticalCenter
                                width: visible ? 8 * dropdown.s : 0
                                height: 8 * dropdown.s
                                radius: height / 2
                                color: entry.dot_color.length > 0 ? entry.dot_color : Kit.Theme.colors["muted.foreground"]
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - trailing.width - 2 * parent.spacing - 14 * dropdown.s
                                text: entry.text
                                elide: Text.ElideRight
                                color: entry.kind === 0 ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors.foreground
                                font: Kit.Theme.fonts.row_title
                            }
                            Text {
                                id: trailing
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.kind === 0 ? "↵" : entry.short_id
                                color: Kit.Theme.colors["muted.foreground"]
                                font: entry.kind === 0 ? Kit.Theme.fonts.meta : Kit.Theme.fonts.mono_small
                            }
                        }
                        MouseArea {
                            id: option_area
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                if (entry.kind === 0) dropdown.section.create_child()
                                else dropdown.section.pick(entry.task_id)
                            }
                        }
                    }
                }
            }
        }
    }
}
