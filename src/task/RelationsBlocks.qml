pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The relations blocks of the task panel: the child tasks with the child field and its search
// dropdown, then the "Order of work" section with its chains, the pick buttons and the link
// picker. Everything shown comes from the section's rows; the fields hand their text and Enter
// to it.
Column {
    id: root
    required property RelationsSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    spacing: 1.25 * rem

    // Keeps a field's text in step with the model's (a pick or a create empties it).
    component SyncedField: Kit.TextInput {
        required property string model_text
        onModel_textChanged: if (text !== model_text) text = model_text
    }

    // The children block.
    Column {
        objectName: "task-children"
        visible: root.section.children_visible
        width: root.width
        spacing: 0.375 * root.rem
        Row {
            spacing: 0.625 * root.rem
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.texts["task.children"]
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.subheading
            }
            SectionHeading {
                objectName: "children-progress"
                visible: root.section.children.count > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.section.children_progress
            }
            Rectangle {
                visible: root.section.children.count > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 72 * root.s
                height: 4 * root.s
                radius: height / 2
                color: Kit.Theme.colors["muted.background"]
                Rectangle {
                    width: parent.width * root.section.children_fraction
                    height: parent.height
                    radius: height / 2
                    color: Appearance.green
                }
            }
            // The children on the board.
            Item {
                objectName: "children-on-board"
                visible: root.section.children.count > 0
                anchors.verticalCenter: parent.verticalCenter
                width: on_board_row.implicitWidth
                height: on_board_row.implicitHeight
                Row {
                    id: on_board_row
                    spacing: 0.25 * root.rem
                    Kit.Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14 * root.s
                        height: 14 * root.s
                        name: "square-kanban"
                        color: on_board_area.containsMouse ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["task.on_board"]
                        color: on_board_area.containsMouse ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.detail
                    }
                }
                MouseArea {
                    id: on_board_area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.section.show_children_on_board()
                }
            }
        }
        Column {
            x: -0.5 * root.rem
            width: root.width + root.rem
            Repeater {
                model: root.section.children
                delegate: Rectangle {
                    id: child
                    required property string child_id
                    required property string element_id
                    required property string title
                    required property bool done
                    required property string ring_color
                    required property string column_name
                    required property string column_color
                    required property string short_id
                    objectName: element_id
                    width: parent.width
                    height: 32 * root.s
                    radius: 8 * root.s
                    color: child_area.containsMouse ? Kit.Theme.colors["secondary.background"] : "transparent"
                    Row {
                        x: 0.5 * root.rem
                        width: parent.width - root.rem
                        height: parent.height
                        spacing: 0.5 * root.rem
                        StatusMark {
                            anchors.verticalCenter: parent.verticalCenter
                            done: child.done
                            ring_color: child.ring_color
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 15 * root.s - child_meta.width - 2 * parent.spacing
                            text: child.title
                            elide: Text.ElideRight
                            color: child.done ? Kit.Theme.colors["muted.foreground"] : Kit.Theme.colors.foreground
                            font: Kit.Theme.fonts.row_title
                        }
                        Row {
                            id: child_meta
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0.5 * root.rem
                            TintChip {
                                visible: child.column_name.length > 0
                                anchors.verticalCenter: parent.verticalCenter
                                label: child.column_name
                                tint: child.column_color.length > 0 ? child.column_color : Kit.Theme.colors["muted.foreground"]
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: child.short_id
                                color: Kit.Theme.colors["muted.foreground"]
                                font: Kit.Theme.fonts.mono_small
                            }
                        }
                    }
                    MouseArea {
                        id: child_area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.section.open_task(child.child_id)
                    }
                }
            }
        }
        Row {
            visible: root.section.can_create
            width: root.width
            height: 32 * root.s
            leftPadding: 0.5 * root.rem
            spacing: 0.625 * root.rem
            Kit.Icon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14 * root.s
                height: 14 * root.s
                name: "plus"
                color: Kit.Theme.colors["muted.foreground"]
            }
            SyncedField {
                id: child_field
                objectName: "child-input"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 14 * root.s - parent.spacing - parent.leftPadding
                placeholder: root.section.child_placeholder
                model_text: root.section.child_text
                onEdited: root.section.edit_child(text)
                onAccepted: root.section.enter_child()
            }
        }
        PickerDropdown {
            visible: root.section.picker === LinkPicker.None && root.section.dropdown_shown
            width: root.width
            section: root.section
        }
    }

    // The Order of work section.
    Column {
        objectName: "task-order"
        visible: root.section.order_visible
        width: root.width
        spacing: 0.375 * root.rem
        Row {
            spacing: 0.625 * root.rem
            height: 22 * root.s
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.texts["task.order"]
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.subheading
            }
            TintChip {
                objectName: "order-chip"
                visible: root.section.chip_tone > 0
                anchors.verticalCenter: parent.verticalCenter
                icon: root.section.chip_icon
                label: root.section.chip_text
                tint: root.section.chip_tone === 2 ? Appearance.green : Appearance.orange
            }
            SectionHeading {
                objectName: "order-chain-note"
                visible: root.section.chip_note.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.section.chip_note
            }
        }
        Column {
            objectName: "order-list"
            width: root.width
            Repeater {
                model: root.section.order
                delegate: OrderRowView {
                    width: root.width
                    section: root.section
                }
            }
        }
        Row {
            visible: root.section.can_edit
            x: 18 * root.s
            spacing: 0.25 * root.rem
            LinkPickerButton { section: root.section; direction: LinkPicker.WaitsFor }
            LinkPickerButton { section: root.section; direction: LinkPicker.Blocks }
        }
        // The link picker panel.
        Kit.PopoverFrame {
            id: picker_panel
            objectName: "link-picker"
            visible: root.section.can_edit && root.section.picker !== LinkPicker.None
            width: root.width
            height: visible ? picker_column.implicitHeight + 0.5 * root.rem : 0
            Column {
                id: picker_column
                x: 0.25 * root.rem
                y: 0.25 * root.rem
                width: parent.width - 0.5 * root.rem
                Text {
                    objectName: "link-picker-title"
                    textFormat: Text.PlainText
                    leftPadding: 0.5 * root.rem
                    topPadding: 0.25 * root.rem
                    text: root.section.picker_title
                    color: Kit.Theme.colors["popover.foreground"]
                    font: Kit.Theme.fonts.caption_strong
                }
                Item {
                    width: parent.width
                    height: search_field.height + 0.5 * root.rem
                    SyncedField {
                        id: search_field
                        objectName: "link-search"
                        x: 0.25 * root.rem
                        y: 0.25 * root.rem
                        width: parent.width - 0.5 * root.rem
                        placeholder: root.section.search_placeholder
                        model_text: root.section.search_text
                        onEdited: root.section.edit_search(text)
                        onAccepted: root.section.enter_search()
                    }
                }
                PickerDropdown {
                    visible: root.section.picker !== LinkPicker.None && root.section.dropdown_shown
                    width: parent.width
                    section: root.section
                }
            }
        }
    }
    Connections {
        target: root.section
        function onSearch_focus_requested() { search_field.forceActiveFocus() }
    }
}
