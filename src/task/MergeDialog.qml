pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// Asks how a pull request is merged: the method (squash first and chosen) and, when the head
// branch is known, whether to delete it. Confirming hands both to the section and closes.
Kit.Dialog {
    id: dialog
    required property MergeForm form
    readonly property real s: Kit.Theme.scale
    objectName: "merge-dialog"
    title: form.title
    width: Math.min(parent ? parent.width - 2 * rem : 420 * s, 420 * s)

    Connections {
        target: dialog.form
        function onClose_requested() { dialog.close() }
    }
    // Its buttons still answer while it fades out: from the first moment of closing, by any
    // way, the form confirms nothing more.
    onAboutToHide: if (dialog.form) dialog.form.dismiss()
    Column {
        width: parent.width
        spacing: 0.25 * dialog.rem
        Repeater {
            model: 3
            delegate: Rectangle {
                id: option
                required property int index
                readonly property bool selected: dialog.form.method === index
                objectName: dialog.form.option_id(index)
                width: parent.width
                height: option_column.implicitHeight + 0.75 * dialog.rem
                radius: 10 * dialog.s
                color: selected ? Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.12)
                     : option_area.containsMouse ? Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.05)
                     : "transparent"
                Row {
                    x: 0.5 * dialog.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.625 * dialog.rem
                    Kit.Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18 * dialog.s
                        height: 18 * dialog.s
                        name: option.selected ? "circle-check" : "circle"
                        color: option.selected ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors["muted.foreground"]
                    }
                    Column {
                        id: option_column
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            textFormat: Text.PlainText
                            text: dialog.form.option_label(option.index)
                            color: Kit.Theme.colors.foreground
                            font: Kit.Theme.fonts.label
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: dialog.form.option_hint(option.index)
                            color: Kit.Theme.colors["muted.foreground"]
                            font: Kit.Theme.fonts.meta
                        }
                    }
                }
                MouseArea {
                    id: option_area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.form.method = option.index
                }
            }
        }
    }
    Kit.CheckBox {
        objectName: "merge-delete-branch"
        visible: dialog.form.has_head_branch
        checked: dialog.form.delete_branch
        text: dialog.form.delete_branch_label
        onToggled: (on) => dialog.form.delete_branch = on
    }
    Row {
        anchors.right: parent.right
        spacing: dialog.rem * 0.5
        Kit.Button {
            objectName: "merge-cancel"
            implicitHeight: 32 * dialog.s
            radius: height / 2
            side_padding: 14 * dialog.s
            ghost: true
            style: Kit.Theme.fonts.button
            text: I18n.texts["common.cancel"]
            onClicked: dialog.close()
        }
        Kit.Button {
            objectName: "merge-confirm"
            implicitHeight: 32 * dialog.s
            radius: height / 2
            side_padding: 14 * dialog.s
            style: Kit.Theme.fonts.button
            emphasised: true
            icon: "git-merge"
            text: dialog.form.confirm_label
            onClicked: dialog.form.confirm()
        }
    }
}
