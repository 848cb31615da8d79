pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell
import Vuro.Settings

// The images section: one card with the avatar row and the background row. Each row shows the
// picture (or its placeholder: the letter on the project's colour, the picture icon), the title,
// the help text, "{kind}-upload" (opens the file dialog; busy while that kind uploads) and, when
// there is a picture, "{kind}-remove". Without the editing right both buttons are disabled.
SettingsCard {
    id: view
    required property ImagesSection section
    readonly property real s: Kit.Theme.scale
    readonly property FileDialog picker_dialog: picker

    objectName: "images-section"
    width: parent ? parent.width : implicitWidth
    title: I18n.texts["settings.sections.project_images"]
    hint: I18n.texts["project_images.description"]

    component ImageRow: Row {
        id: row
        required property string kind
        required property string url
        required property string heading
        required property string help
        required property string upload_text
        readonly property bool is_avatar: kind === "avatar"

        objectName: "image-row-" + kind
        width: parent ? parent.width : implicitWidth
        spacing: view.rem

        Rectangle {
            id: box
            objectName: row.kind + "-preview"
            width: (row.is_avatar ? 56 : 160) * view.s
            height: (row.is_avatar ? 56 : 90) * view.s
            radius: 14 * view.s
            color: row.is_avatar ? view.section.avatar_color : Kit.Theme.colors["secondary.background"]

            Text {
                objectName: row.kind + "-letter"
                visible: row.is_avatar && row.url.length === 0
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: view.section.avatar_letter
                color: Kit.Theme.colors["avatar.foreground"]
                // 22 on the 56 box, following the scale like the box.
                font.pixelSize: box.height * 22 / 56
                font.weight: Font.Bold
            }
            Kit.Icon {
                objectName: row.kind + "-placeholder"
                visible: !row.is_avatar && row.url.length === 0
                anchors.centerIn: parent
                width: 24 * view.s
                height: width
                name: "image"
                color: Kit.Theme.colors["muted.foreground"]
            }
            Image {
                objectName: row.kind + "-picture"
                visible: row.url.length > 0
                anchors.fill: parent
                // The picture provider covers the box and rounds its corners like the box's.
                source: row.url.length > 0 ? ProjectBadgeStyle.picture(row.url, box.radius / Math.min(box.width, box.height)) : ""
                sourceSize.width: Math.ceil(box.width * Screen.devicePixelRatio)
                sourceSize.height: Math.ceil(box.height * Screen.devicePixelRatio)
                asynchronous: true
            }
        }

        Column {
            width: row.width - box.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.375 * view.rem

            Kit.Label {
                width: parent.width
                text: row.heading
                style: Kit.Theme.fonts.caption_strong
            }
            Kit.Label {
                width: parent.width
                text: row.help
                style: Kit.Theme.fonts.tiny
                weight: Font.Normal
                muted: true
            }
            Row {
                spacing: 0.5 * view.rem
                Kit.Button {
                    objectName: row.kind + "-upload"
                    pill: true
                    icon: "image"
                    text: row.upload_text
                    enabled: view.section.can_edit
                    busy: view.section.uploading === row.kind
                    onClicked: {
                        picker.kind = row.kind
                        picker.title = row.upload_text
                        picker.open()
                    }
                }
                Kit.Button {
                    objectName: row.kind + "-remove"
                    visible: row.url.length > 0
                    pill: true
                    quiet: true
                    text: I18n.texts["common.delete"]
                    enabled: view.section.can_edit
                    onClicked: view.section.remove(row.kind)
                }
            }
        }
    }

    ImageRow {
        kind: "avatar"
        url: view.section.avatar_url
        heading: I18n.texts["project_images.avatar.title"]
        help: I18n.texts["project_images.avatar.help"]
        upload_text: I18n.texts["project_images.avatar.upload"]
    }
    ImageRow {
        kind: "background"
        url: view.section.background_url
        heading: I18n.texts["project_images.background.title"]
        help: I18n.texts["project_images.background.help"]
        upload_text: I18n.texts["project_images.background.upload"]
    }

    FileDialog {
        id: picker
        property string kind
        objectName: "image-dialog"
        fileMode: FileDialog.OpenFile
        onAccepted: view.section.upload(kind, selectedFile)
    }
}
