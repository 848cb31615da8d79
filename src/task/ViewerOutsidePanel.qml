import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The stage of a file the window does not show (a video, another file, a text that could not be
// read): its mark, name and a message, and the buttons that open it in its app or save it.
Item {
    id: panel
    required property AttachmentViewer viewer
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool video: viewer.kind === 1
    readonly property bool text_failed: viewer.kind === 2 || viewer.kind === 3
    readonly property color ink: video ? Kit.Theme.colors["viewer.stage.foreground"] : Kit.Theme.colors.foreground
    objectName: "viewer-outside-stage"

    Column {
        anchors.centerIn: parent
        spacing: panel.rem * 0.75
        Rectangle {
            objectName: "viewer-outside-mark"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88 * panel.s
            height: width
            radius: width / 2
            color: panel.video ? Kit.Theme.colors["viewer.stage.muted.background"] : Kit.Theme.colors["muted.background"]
            Kit.Icon {
                anchors.centerIn: parent
                width: 36 * panel.s
                height: width
                name: panel.video ? "play" : panel.text_failed ? "file-text" : "file"
                color: panel.ink
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: panel.viewer.open_outside()
            }
        }
        Kit.Label {
            objectName: "viewer-outside-name"
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.viewer.file_name
            color: panel.ink
            style: Kit.Theme.fonts.block_title
            wrapMode: Text.NoWrap
        }
        Kit.Label {
            objectName: "viewer-outside-message"
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.video ? I18n.texts["viewer.video_hint"]
                : panel.text_failed ? I18n.texts["viewer.text_failed"] : I18n.texts["viewer.no_preview"]
            color: panel.ink
            opacity: 0.8
            style: Kit.Theme.fonts.caption
            wrapMode: Text.NoWrap
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: panel.rem * 0.5
            Kit.Button {
                objectName: "viewer-outside-action"
                emphasised: true
                text: panel.video ? I18n.texts["viewer.play"] : I18n.texts["viewer.open_outside"]
                busy: panel.viewer.busy === 1
                onClicked: panel.viewer.open_outside()
            }
            Kit.Button {
                objectName: "viewer-outside-save"
                icon: "download"
                text: I18n.texts["viewer.save"]
                busy: panel.viewer.busy === 0
                onClicked: panel.viewer.save()
            }
        }
    }
}
