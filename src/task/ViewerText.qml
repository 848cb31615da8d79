import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.RichText
import Vuro.Task

// The viewer's text and Markdown stage: the loader while the file is read, the outside panel
// when it could not be, else the text (formatted or as source for Markdown) with the notice of a
// cut text above it.
Item {
    id: text_box
    required property AttachmentViewer viewer
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property int status: text_box.viewer.text_status
    readonly property bool formatted: text_box.viewer.markdown_editor !== null && text_box.viewer.markdown_view !== 1
    ViewerLoading {
        anchors.fill: parent
        visible: text_box.status === 0
    }
    ViewerOutsidePanel {
        anchors.fill: parent
        visible: text_box.status === 2
        viewer: text_box.viewer
    }
    Rectangle {
        id: cut_notice
        objectName: "viewer-text-cut"
        visible: text_box.status === 1 && text_box.viewer.text_cut
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: visible ? cut_label.implicitHeight + text_box.rem : 0
        color: Kit.Theme.with_opacity(Kit.Theme.colors["warning.background"], 0.12)
        Kit.Label {
            id: cut_label
            anchors { left: parent.left; right: parent.right; leftMargin: text_box.rem; rightMargin: text_box.rem; verticalCenter: parent.verticalCenter }
            text: I18n.texts["viewer.text_cut"]
            style: Kit.Theme.fonts.detail
        }
    }
    Flickable {
        objectName: "viewer-markdown"
        visible: text_box.status === 1 && text_box.formatted
        anchors { top: cut_notice.bottom; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        width: Math.min(parent.width, 760 * text_box.s)
        contentHeight: markdown_column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Item {
            id: markdown_column
            width: parent.width
            height: childrenRect.height + 2.5 * text_box.rem
            // The formatted view, made only while it is shown.
            Repeater {
                model: text_box.formatted ? [text_box.viewer.markdown_editor] : []
                delegate: RichTextEditor {
                    required property RichEditor modelData
                    x: 1.5 * Kit.Theme.text_size
                    y: 1.25 * Kit.Theme.text_size
                    width: parent.width - 3 * Kit.Theme.text_size
                    editor: modelData
                }
            }
        }
    }
    Flickable {
        id: plain
        objectName: "viewer-text"
        visible: text_box.status === 1 && !text_box.formatted
        anchors { left: parent.left; right: parent.right; top: cut_notice.bottom; bottom: parent.bottom }
        contentWidth: plain_text.width
        contentHeight: plain_text.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        TextEdit {
            id: plain_text
            objectName: "viewer-text-input"
            readonly property bool wraps: text_box.viewer.kind === 2
            width: wraps ? plain.width : Math.max(plain.width, implicitWidth)
            padding: text_box.rem
            text: plain.visible ? text_box.viewer.text : ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            wrapMode: wraps ? TextEdit.Wrap : TextEdit.NoWrap
            color: Kit.Theme.colors.foreground
            selectionColor: Kit.Theme.colors["selection.background"]
            selectedTextColor: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.mono
        }
    }
}
