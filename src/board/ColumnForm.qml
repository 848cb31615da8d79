pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card

// The column form over the board: name, description, colour and the done switch. Enter in the
// name saves (never in the description); Save stays off while the name is blank. It opens and
// closes with its ColumnEdit.
Kit.Dialog {
    id: dialog
    required property ColumnEdit form
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "column-form"
    title: form.title
    visible: form.open
    width: Math.min(parent ? parent.width - 2 * rem : 460 * s, 460 * s)
    onAboutToShow: {
        name_input.text = form.initial_name
        description_input.text = form.initial_description
    }
    onOpened: name_input.forceActiveFocus()
    onClosed: form.close()

    component FieldLabel: Kit.Label {
        style: Kit.Theme.fonts.detail_medium
        muted: true
    }
    // The small drop shadow under a selected swatch, below the swatch itself.
    component SwatchShadow: SoftShadow {
        z: -1
        dy: 1
        blur: 2
        alpha: 0.05
        radius: width / 2
    }

    Column {
        width: parent ? parent.width : 0
        spacing: dialog.rem

        Column {
            width: parent.width
            spacing: 0.375 * dialog.rem
            FieldLabel { text: I18n.texts["board.column_name"] }
            Kit.TextInput {
                id: name_input
                objectName: "column-name"
                width: parent.width
                placeholder: I18n.texts["board.column_name"]
                onTextChanged: dialog.form.set_name(text)
                Keys.onReturnPressed: (event) => { event.accepted = true; dialog.form.save() }
                Keys.onEnterPressed: (event) => { event.accepted = true; dialog.form.save() }
            }
        }

        Column {
            width: parent.width
            spacing: 0.375 * dialog.rem
            FieldLabel { text: I18n.texts["board.column_description"] }
            Kit.MultiLineInput {
                id: description_input
                objectName: "column-description"
                width: parent.width
                placeholder: I18n.texts["board.column_description"]
                minimum_rows: 2
                maximum_rows: 6
                onTextChanged: dialog.form.set_description(text)
            }
        }

        Column {
            width: parent.width
            spacing: 0.375 * dialog.rem
            FieldLabel { text: I18n.texts["board.column_color"] }
            Flow {
                width: parent.width
                spacing: 0.5 * dialog.rem
                Rectangle {
                    id: none_swatch
                    objectName: "column-color-none"
                    readonly property bool selected: dialog.form.no_color
                    width: 30 * dialog.s
                    height: width
                    radius: width / 2
                    color: Kit.Theme.colors.background
                    border.width: 1
                    border.color: Kit.Theme.colors.border
                    SwatchShadow { visible: none_swatch.selected }
                    Kit.Icon {
                        anchors.centerIn: parent
                        name: "ban"
                        width: 16 * dialog.s
                        height: width
                        color: Kit.Theme.colors["muted.foreground"]
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.form.pick_none()
                    }
                }
                Repeater {
                    model: dialog.form.swatches
                    delegate: Rectangle {
                        id: swatch
                        required property int index
                        required property color fill
                        required property bool dark_check
                        required property bool selected
                        objectName: "column-color-" + index
                        width: 30 * dialog.s
                        height: width
                        radius: width / 2
                        color: fill
                        border.width: selected ? 2 : 0
                        border.color: Kit.Theme.colors["primary.background"]
                        SwatchShadow { visible: swatch.selected }
                        Kit.Icon {
                            objectName: swatch.objectName + "-check"
                            visible: swatch.selected
                            anchors.centerIn: parent
                            name: "check"
                            width: 16 * dialog.s
                            height: width
                            color: swatch.dark_check ? Kit.Theme.colors["swatch.check.on_light"] : Kit.Theme.colors["swatch.check.on_dark"]
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.form.pick(swatch.index)
                        }
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: dialog.rem
            Column {
                width: parent.width - done_switch.width - parent.spacing
                spacing: 0.125 * dialog.rem
                anchors.verticalCenter: parent.verticalCenter
                Kit.Label {
                    width: parent.width
                    style: Kit.Theme.fonts.small
                    text: I18n.texts["board.column_is_done"]
                }
                Kit.Label {
                    width: parent.width
                    style: Kit.Theme.fonts.detail
                    muted: true
                    text: I18n.texts["board.column_is_done_hint"]
                }
            }
            Kit.Switch {
                id: done_switch
                objectName: "column-is-done"
                anchors.verticalCenter: parent.verticalCenter
                controlled: true
                checked: dialog.form.is_done
                onToggled: (on) => { dialog.form.is_done = on }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 0.5 * dialog.rem
            Kit.Button {
                objectName: "column-cancel"
                pill: true
                ghost: true
                text: I18n.texts["common.cancel"]
                onClicked: dialog.form.close()
            }
            Kit.Button {
                objectName: "column-save"
                pill: true
                emphasised: true
                enabled: dialog.form.can_save
                text: dialog.form.submit_label
                onClicked: dialog.form.save()
            }
        }
    }
}
