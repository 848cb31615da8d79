pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The task panel's Files section: the heading with the busy mark while files are being attached
// and, for those who may edit the description, the Attach button; the tiles of pictures and
// videos, the rows of other files, and the hint while there are none. Shown while there are
// files or uploads, or when the user may add some.
Column {
    id: block
    required property TaskPanel panel
    readonly property FilesSection section: panel.files_section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool busy: panel.files.pending_uploads > 0
    // The Attach button's file dialog (tests reach it here).
    readonly property FileDialog picker_dialog: picker

    objectName: "task-files"
    readonly property bool shown: !section.empty || busy || panel.can_attach
    visible: shown
    spacing: 0.5 * rem

    Row {
        spacing: 0.5 * block.rem
        height: 28 * block.s
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.texts["task.files"]
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.subheading
        }
        Kit.Spinner {
            objectName: "task-files-busy"
            anchors.verticalCenter: parent.verticalCenter
            visible: block.busy
            size: 14 * block.s
        }
        Kit.SmallButton {
            objectName: "task-attach"
            visible: block.panel.can_attach
            anchors.verticalCenter: parent.verticalCenter
            icon: "paperclip"
            text: I18n.texts["task.attach"]
            onClicked: picker.open()
        }
    }

    Flow {
        objectName: "task-files-media"
        visible: media.count > 0
        width: block.width
        spacing: 0.5 * block.rem
        Repeater {
            id: media
            model: block.section.media
            delegate: AttachmentTile {
                id: tile
                required property bool deletable
                required property int index
                onOpen: block.panel.open_attachment(index)
                // Only on the user's own uploads.
                Repeater {
                    model: tile.deletable ? 1 : 0
                    Kit.SmallButton {
                        objectName: "file-delete-" + tile.attachment_id
                        small: true
                        icon: "trash"
                        base_color: Kit.Theme.colors.background
                        tooltip: I18n.texts["common.delete"]
                        onClicked: block.panel.delete_attachment(tile.attachment_id)
                    }
                }
            }
        }
    }

    Column {
        objectName: "task-files-rows"
        visible: rows.count > 0
        width: block.width
        Repeater {
            id: rows
            model: block.section.files
            delegate: Rectangle {
                id: row
                required property string attachment_id
                required property string filename
                required property string size
                required property bool deletable
                required property int index
                required property bool is_image
                objectName: "file-" + attachment_id
                width: block.width
                height: 32 * block.s
                radius: 8 * block.s
                color: row_hover.hovered ? Qt.alpha(Kit.Theme.colors.foreground, 0.05) : "transparent"
                HoverHandler { id: row_hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: block.panel.open_attachment(row.index) }
                Row {
                    x: 0.5 * block.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * block.rem
                    Kit.Icon {
                        objectName: "file-icon-" + row.attachment_id
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16 * block.s
                        height: 16 * block.s
                        name: row.is_image ? "image" : "file"
                        color: Kit.Theme.colors["muted.foreground"]
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, block.width - 8 * block.rem)
                        elide: Text.ElideRight
                        text: row.filename
                        color: Kit.Theme.colors.foreground
                        font: Kit.Theme.fonts.caption
                    }
                    Text {
                        objectName: "file-size-" + row.attachment_id
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.size
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.meta
                    }
                }
                Kit.SmallButton {
                    objectName: "file-delete-" + row.attachment_id
                    visible: row.deletable
                    anchors.right: parent.right
                    anchors.rightMargin: 0.25 * block.rem
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "trash"
                    tooltip: I18n.texts["common.delete"]
                    onClicked: block.panel.delete_attachment(row.attachment_id)
                }
            }
        }
    }

    Text {
        objectName: "task-files-hint"
        textFormat: Text.PlainText
        visible: block.section.empty
        width: block.width
        wrapMode: Text.Wrap
        text: I18n.texts["task.files_hint"]
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.detail
    }

    FileDialog {
        id: picker
        objectName: "task-attach-dialog"
        title: I18n.texts["task.attach"]
        fileMode: FileDialog.OpenFiles
        onAccepted: block.panel.pick_files(selectedFiles)
    }
}
