import QtQuick
import QtQuick.Window
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The attachment viewer over the whole window: the header with the file's name, size and place
// and its tools, the stage (picture, text, Markdown, or the panel that sends the file to the
// desktop) with the previous and next buttons over its edges, and the strip of siblings. Every
// control calls the viewer; nothing is kept here.
FocusScope {
    id: root
    required property AttachmentViewer viewer
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    // Numbers of the viewer's kinds and states.
    readonly property int kind_image: 0
    readonly property int kind_video: 1
    readonly property int kind_markdown: 2
    readonly property int kind_text: 3
    readonly property bool dark_stage: viewer.kind === kind_image || viewer.kind === kind_video

    objectName: "attachment-viewer"
    focus: true

    // Whether the item lies inside the viewer.
    function holds(item: Item): bool {
        for (let at = item; at !== null; at = at.parent)
            if (at === root) return true
        return false
    }
    Component.onCompleted: viewer.attach_view(root, own_focus)

    Rectangle { anchors.fill: parent; color: Kit.Theme.colors.background }
    // Nothing under the viewer takes the pointer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
        onPressed: own_focus.forceActiveFocus()
    }

    // The viewer's own focus item: the keys of the viewer act while it holds the focus.
    Item {
        id: own_focus
        objectName: "viewer-focus"
        focus: true
    }

    Rectangle {
        id: header
        objectName: "viewer-header"
        visible: root.viewer.has_current
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52 * root.s
        color: Kit.Theme.colors.background
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Kit.Theme.colors.border
        }

        Kit.Button {
            id: close_button
            objectName: "viewer-close"
            icon: "x"
            side_padding: root.rem * 0.6
            anchors { left: parent.left; leftMargin: root.rem * 0.75; verticalCenter: parent.verticalCenter }
            onClicked: root.viewer.close()
            Kit.Tooltip { text: I18n.texts["viewer.close"] }
        }
        Column {
            objectName: "viewer-title"
            anchors {
                left: close_button.right; leftMargin: root.rem * 0.5
                right: tools.left; rightMargin: root.rem * 0.5
                verticalCenter: parent.verticalCenter
            }
            Kit.Label {
                objectName: "viewer-file-name"
                width: parent.width
                text: root.viewer.file_name
                style: Kit.Theme.fonts.subheading
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            Kit.Label {
                objectName: "viewer-subtitle"
                width: parent.width
                text: root.viewer.subtitle
                muted: true
                style: Kit.Theme.fonts.meta
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
        Row {
            id: tools
            anchors { right: parent.right; rightMargin: root.rem * 0.75; verticalCenter: parent.verticalCenter }
            spacing: root.rem * 0.25

            Kit.Button {
                objectName: "viewer-original"
                visible: root.viewer.kind === root.kind_image && root.viewer.offers_original
                text: root.viewer.original_label
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.ask_original()
                Kit.Tooltip { text: I18n.texts["viewer.original_hint"] }
            }
            Row {
                objectName: "viewer-zoom"
                visible: root.viewer.kind === root.kind_image
                spacing: root.rem * 0.125
                rightPadding: root.rem * 0.5
                anchors.verticalCenter: parent.verticalCenter
                Kit.Button {
                    objectName: "viewer-zoom-out"
                    icon: "zoom-out"
                    side_padding: root.rem * 0.6
                    enabled: root.viewer.zoom > 1.0
                    onClicked: root.viewer.zoom_by(0.8)
                    Kit.Tooltip { text: I18n.texts["viewer.zoom_out"] }
                }
                Kit.Button {
                    objectName: "viewer-zoom-reset"
                    text: root.viewer.zoom_label
                    side_padding: root.rem * 0.6
                    onClicked: root.viewer.fit()
                    Kit.Tooltip { text: I18n.texts["viewer.zoom_fit"] }
                }
                Kit.Button {
                    objectName: "viewer-zoom-in"
                    icon: "zoom-in"
                    side_padding: root.rem * 0.6
                    onClicked: root.viewer.zoom_by(1.25)
                    Kit.Tooltip { text: I18n.texts["viewer.zoom_in"] }
                }
            }
            Row {
                objectName: "viewer-markdown-views"
                visible: root.viewer.kind === root.kind_markdown
                spacing: root.rem * 0.125
                rightPadding: root.rem * 0.5
                anchors.verticalCenter: parent.verticalCenter
                Kit.Button {
                    objectName: "viewer-md-rendered"
                    text: I18n.texts["viewer.markdown_rendered"]
                    emphasised: root.viewer.markdown_view === 0
                    onClicked: root.viewer.markdown_view = 0
                }
                Kit.Button {
                    objectName: "viewer-md-source"
                    text: I18n.texts["viewer.markdown_source"]
                    emphasised: root.viewer.markdown_view === 1
                    onClicked: root.viewer.markdown_view = 1
                }
            }
            Kit.Button {
                objectName: "viewer-browser"
                visible: root.viewer.is_artifact
                icon: "external-link"
                side_padding: root.rem * 0.6
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.open_in_browser()
                Kit.Tooltip { text: I18n.texts["viewer.open_in_browser"] }
            }
            Kit.Button {
                objectName: "viewer-outside"
                visible: !root.viewer.is_artifact && root.viewer.kind !== root.kind_image
                icon: "app-window"
                side_padding: root.rem * 0.6
                busy: root.viewer.busy === 1
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.open_outside()
                Kit.Tooltip { text: I18n.texts["viewer.open_outside"] }
            }
            Kit.Button {
                objectName: "viewer-save"
                icon: "download"
                side_padding: root.rem * 0.6
                busy: root.viewer.busy === 0
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.save()
                Kit.Tooltip { text: I18n.texts["viewer.save"] }
            }
            Kit.Button {
                objectName: "viewer-delete"
                visible: root.viewer.can_delete
                icon: "trash"
                side_padding: root.rem * 0.6
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.confirm_delete()
                Kit.Tooltip { text: I18n.texts["common.delete"] }
            }
        }
    }

    Rectangle {
        id: stage
        objectName: "viewer-stage"
        visible: root.viewer.has_current
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: strip.top }
        color: root.dark_stage ? Kit.Theme.colors["viewer.stage.background"] : "transparent"
        clip: true

        ViewerPicture {
            anchors.fill: parent
            viewer: root.viewer
            visible: root.viewer.kind === root.kind_image
        }
        ViewerText {
            anchors.fill: parent
            viewer: root.viewer
            visible: root.viewer.kind === root.kind_markdown || root.viewer.kind === root.kind_text
        }
        ViewerOutsidePanel {
            anchors.fill: parent
            viewer: root.viewer
            visible: root.viewer.kind !== root.kind_image && root.viewer.kind !== root.kind_markdown
                     && root.viewer.kind !== root.kind_text
        }

        Item {
            visible: root.viewer.index > 0
            anchors { left: parent.left; leftMargin: root.rem * 0.75; top: parent.top; bottom: parent.bottom }
            width: previous_button.width
            Kit.Button {
                id: previous_button
                objectName: "viewer-previous"
                icon: "chevron-left"
                width: height
                side_padding: 0
                radius: height / 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.select(root.viewer.index - 1)
                Kit.Tooltip { text: I18n.texts["viewer.previous"] }
            }
        }
        Item {
            visible: root.viewer.index + 1 < root.viewer.count
            anchors { right: parent.right; rightMargin: root.rem * 0.75; top: parent.top; bottom: parent.bottom }
            width: next_button.width
            Kit.Button {
                id: next_button
                objectName: "viewer-next"
                icon: "chevron-right"
                width: height
                side_padding: 0
                radius: height / 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.viewer.select(root.viewer.index + 1)
                Kit.Tooltip { text: I18n.texts["viewer.next"] }
            }
        }
    }

    ViewerStrip {
        id: strip
        viewer: root.viewer
        visible: root.viewer.count >= 2
        height: visible ? implicitHeight : 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    Kit.Dialog {
        id: delete_dialog
        objectName: "viewer-delete-dialog"
        property string attachment_id
        // What held the focus inside the viewer when the dialog opened.
        property Item focus_before: null
        // However the dialog closed (Escape, Cancel, Delete), the keys work in the viewer again:
        // the focus goes back where it was, or to the viewer's own focus item.
        onClosed: {
            const before = focus_before
            focus_before = null
            if (!root.viewer || !root.viewer.has_current) return
            if (before !== null && before.visible && root.holds(before)) before.forceActiveFocus()
            else own_focus.forceActiveFocus()
        }
        Row {
            spacing: root.rem * 0.5
            layoutDirection: Qt.RightToLeft
            width: parent ? parent.width : 0
            Kit.Button {
                objectName: "viewer-delete-confirm"
                danger: true
                text: I18n.texts["common.delete"]
                onClicked: {
                    delete_dialog.close()
                    root.viewer.delete_confirmed(delete_dialog.attachment_id)
                }
            }
            Kit.Button {
                objectName: "viewer-delete-cancel"
                text: I18n.texts["common.cancel"]
                onClicked: delete_dialog.close()
            }
        }
    }
    Connections {
        target: root.viewer
        function onDelete_asked(id: string, title: string) {
            const focused = root.Window.activeFocusItem
            delete_dialog.focus_before = focused !== null && root.holds(focused) ? focused : null
            delete_dialog.attachment_id = id
            delete_dialog.title = title
            delete_dialog.open()
        }
    }
}
