pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.RichText
import Vuro.Task

// The distraction-free view over every page: header (title, project and short id, properties,
// exit), the writing column with the context row and the panel's own editor item, the side panel
// of properties, the footer, and the first-run hint.
FocusScope {
    id: view
    required property TaskZen zen
    required property TaskPanel panel
    // Where the panel's editor item is placed while zen is open.
    readonly property Item editor_box: editor_box
    // The Flickable that keeps the moved editor's caret in view.
    readonly property Item editor_scroll: scroll
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "task-zen"
    focus: true

    // A key hint of the header: one bordered chip, 18 high, its text 11 px at weight 500.
    component ZenKeyHint: Kit.KeyHint {
        anchors.verticalCenter: parent.verticalCenter
        text_size: 11 * Kit.Theme.scale
        fill: "transparent"
    }

    Rectangle { anchors.fill: parent; color: Kit.Theme.colors.background }
    Keys.onPressed: (event) => { event.accepted = view.zen.handle_key(event.key, event.nativeScanCode, event.modifiers) }
    Component.onCompleted: {
        view.zen.attach_keys(view)
        forceActiveFocus()
        // The panel moves its editor into this view's box.
        view.panel.zen_view_ready(editor_box, scroll)
    }

    Rectangle {
        id: header
        width: parent.width
        height: 44 * view.s
        color: Kit.Theme.colors.background
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Kit.Theme.colors.border }
        // The title and subtitle give way to the controls on the right: the subtitle shrinks first.
        Row {
            id: title_row
            x: 16 * view.s
            width: Math.max(0, header_controls.x - x - 0.5 * view.rem)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * view.rem
            clip: true
            Text {
                id: mode_title
                textFormat: Text.PlainText
                text: view.zen.title
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.row_title_strong
            }
            Text {
                objectName: "zen-subtitle"
                textFormat: Text.PlainText
                width: Math.max(0, Math.min(implicitWidth, title_row.width - mode_title.width - title_row.spacing))
                text: view.zen.subtitle
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.detail
                elide: Text.ElideRight
            }
        }
        Row {
            id: header_controls
            anchors.right: parent.right
            anchors.rightMargin: 10 * view.s
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * view.rem
            // The save state (description mode).
            Row {
                objectName: "zen-save-state"
                visible: !view.zen.is_comment
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: 0.25 * view.rem
                spacing: 6 * view.s
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6 * view.s
                    height: width
                    radius: width / 2
                    color: view.zen.saving ? Kit.Theme.colors["muted.foreground"] : Appearance.green
                }
                Text {
                    objectName: "zen-save-text"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.zen.saving ? I18n.texts["task.zen_saving"] : I18n.texts["task.zen_saved"]
                    color: Kit.Theme.colors["muted.foreground"]
                    font: Kit.Theme.fonts.meta
                }
            }
            // Others in the shared description, overlapping circles.
            Row {
                objectName: "zen-peers"
                visible: view.zen.peers.count > 0
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 0.25 * view.rem
                rightPadding: 0.25 * view.rem
                spacing: -2 * view.s
                Repeater {
                    model: view.zen.peers
                    ZenPeer {}
                }
            }
            Kit.SmallButton {
                objectName: "zen-properties"
                small: true
                icon: "sliders-horizontal"
                text: I18n.texts["task.zen_properties"]
                base_color: view.zen.properties_open ? Kit.Theme.colors["secondary.background"] : "transparent"
                onClicked: view.zen.toggle_properties()
                ZenKeyHint { objectName: "zen-properties-hint"; keys: ["Ctrl ."] }
            }
            Kit.SmallButton {
                objectName: "zen-exit"
                small: true
                icon: "minimize-2"
                text: I18n.texts["task.zen_exit"]
                text_color: Kit.Theme.colors["muted.foreground"]
                base_color: Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.1)
                hover_color: Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.16)
                onClicked: view.zen.leave()
                ZenKeyHint {
                    objectName: "zen-exit-hint"
                    keys: ["Esc"]
                    border_color: Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.35)
                }
            }
        }
    }

    Row {
        y: header.height
        width: parent.width
        height: parent.height - header.height - footer.height
        Flickable {
            id: scroll
            objectName: "task-zen-scroll"
            width: parent.width - (side.visible ? side.width : 0)
            height: parent.height
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: Math.min(680 * view.s, scroll.width)
                x: (scroll.width - width) / 2
                topPadding: 40 * view.s
                bottomPadding: 40 * view.s
                leftPadding: 20 * view.s
                rightPadding: 20 * view.s
                spacing: 0
                readonly property real inner: width - 40 * view.s
                // The context row: its text lines up with the column, its hover fill reaches
                // 6 px past it on both sides.
                Item {
                    width: column.inner
                    height: context_row.height + 0.5 * view.rem
                    Rectangle {
                        id: context_row
                        objectName: "zen-context"
                        x: -6 * view.s
                        width: column.inner + 12 * view.s
                        height: context_line.implicitHeight + 4 * view.s
                        radius: 6 * view.s
                        color: context_area.containsMouse ? Kit.Theme.colors["muted.background"] : "transparent"
                        Row {
                            id: context_line
                            x: 6 * view.s
                            width: parent.width - 12 * view.s
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6 * view.s
                            Rectangle {
                                objectName: "zen-context-dot"
                                visible: view.zen.column_found
                                anchors.verticalCenter: parent.verticalCenter
                                width: 7 * view.s
                                height: width
                                radius: width / 2
                                color: view.zen.column_color.valid ? view.zen.column_color : Kit.Theme.colors["muted.foreground"]
                            }
                            Text {
                                objectName: "zen-context-text"
                                textFormat: Text.PlainText
                                width: Math.min(implicitWidth, context_line.width - (view.zen.column_found ? 13 * view.s : 0))
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                                text: view.zen.context_text
                                color: Kit.Theme.colors["muted.foreground"]
                                font: Kit.Theme.fonts.detail
                            }
                        }
                        MouseArea {
                            id: context_area
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: view.zen.open_properties()
                        }
                        Kit.Tooltip { objectName: "zen-context-tooltip"; text: I18n.texts["task.zen_open_properties"] }
                    }
                }
                Text {
                    objectName: "zen-title"
                    textFormat: Text.PlainText
                    visible: !view.zen.is_comment
                    width: column.inner
                    text: view.panel.title
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 34 * view.s
                    bottomPadding: 20 * view.s
                    color: Kit.Theme.colors.foreground
                    font: Kit.Theme.fonts.document_title
                }
                // Comment mode: the comment the composer answers.
                Item {
                    visible: view.zen.has_reply
                    width: column.inner
                    height: visible ? reply_quote.height + 16 * view.s : 0
                    Rectangle {
                        id: reply_quote
                        objectName: "zen-reply-quote"
                        visible: view.zen.has_reply
                        width: column.inner
                        height: visible ? quote.implicitHeight : 0
                        radius: 12 * view.s
                        color: Kit.Theme.colors["muted.background"]
                        Column {
                            id: quote
                            width: parent.width
                            topPadding: 0.75 * view.rem
                            bottomPadding: 0.75 * view.rem
                            leftPadding: view.rem
                            rightPadding: view.rem
                            spacing: 6 * view.s
                            Row {
                                spacing: 0.5 * view.rem
                                PersonAvatar {
                                    visible: view.panel.reply_has_author
                                    anchors.verticalCenter: parent.verticalCenter
                                    avatar: view.panel.reply_avatar
                                }
                                Text {
                                    objectName: "zen-reply-author"
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: view.panel.reply_name
                                    color: Kit.Theme.colors["muted.foreground"]
                                    font: Kit.Theme.fonts.detail
                                }
                            }
                            Item {
                                width: quote.width - 2 * view.rem
                                height: Math.min(160 * view.s, reply_text.implicitHeight)
                                clip: true
                                Text {
                                    id: reply_text
                                    objectName: "zen-reply-text"
                                    width: parent.width
                                    text: view.panel.reply_text
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    color: Kit.Theme.colors.foreground
                                    font: Kit.Theme.fonts.small
                                }
                            }
                        }
                    }
                }
                // The comments that came while writing, at the row's end.
                Item {
                    visible: view.zen.is_comment && view.zen.new_comment_count > 0
                    width: column.inner
                    height: visible ? new_comments.height + 0.5 * view.rem : 0
                    Kit.SmallButton {
                        id: new_comments
                        objectName: "zen-new-comments"
                        anchors.right: parent.right
                        small: true
                        icon: "arrow-up"
                        text: view.zen.new_comments_text
                        onClicked: view.zen.leave()
                    }
                }
                Item {
                    id: editor_box
                    objectName: "zen-editor"
                    width: column.inner
                    height: Math.max(240 * view.s, childrenRect.height)
                }
            }
        }
        Rectangle {
            id: side
            objectName: "zen-side"
            visible: view.zen.properties_open
            width: 320 * view.s
            height: parent.height
            color: Kit.Theme.colors["muted.background"]
            Rectangle { width: 1; height: parent.height; color: Kit.Theme.colors.border }
            Column {
                x: 1.25 * view.rem
                y: 0.75 * view.rem
                width: parent.width - 2.5 * view.rem
                spacing: 0.5 * view.rem
                Item {
                    width: parent.width
                    height: close_side.height
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["task.zen_properties"]
                        color: Kit.Theme.colors.foreground
                        font: Kit.Theme.fonts.section_title
                    }
                    ZenKeyHint {
                        objectName: "zen-side-hint"
                        anchors.right: close_side.left
                        anchors.rightMargin: 0.5 * view.rem
                        keys: ["Esc"]
                    }
                    Kit.SmallButton {
                        id: close_side
                        objectName: "zen-properties-close"
                        anchors.right: parent.right
                        small: true
                        icon: "x"
                        onClicked: view.zen.toggle_properties()
                    }
                }
                Row {
                    spacing: 0.75 * view.rem
                    Text {
                        textFormat: Text.PlainText
                        width: 96 * view.s
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["task.zen_status"]
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.caption
                    }
                    StatusPicker { objectName: "zen-status"; panel: view.panel }
                }
                PropertiesView { width: parent.width; panel: view.panel; wide: true; shows_pull_requests: true }
            }
        }
    }

    // The footer: the editor's toolbar while the user may write, then the send button (comment
    // mode) or the word count and the history buttons (description mode).
    Rectangle {
        id: footer
        objectName: "zen-footer"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(36 * view.s, footer_tools.height + 0.5 * view.rem)
        color: Kit.Theme.colors.background
        Rectangle { width: parent.width; height: 1; color: Kit.Theme.colors.border }
        RichToolbar {
            id: footer_tools
            objectName: "zen-toolbar"
            x: 16 * view.s
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, footer_end.x - x - 0.5 * view.rem)
            visible: view.zen.may_write
            // The footer has its own undo and redo buttons.
            history_shown: false
            tools: view.zen.is_comment ? view.panel.comment_tools : view.panel.description_tools
        }
        Row {
            id: footer_end
            anchors.right: parent.right
            anchors.rightMargin: 10 * view.s
            anchors.verticalCenter: parent.verticalCenter
            spacing: (view.zen.is_comment ? 0.5 : 0.25) * view.rem
            Text {
                objectName: "zen-words"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: view.zen.is_comment ? 0 : 6 * view.s
                text: view.zen.is_comment ? "Ctrl ↵" : view.zen.words_text
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.hint
            }
            Kit.SmallButton {
                objectName: "zen-send"
                visible: view.zen.is_comment
                anchors.verticalCenter: parent.verticalCenter
                small: true
                text: I18n.texts["task.send"]
                onClicked: view.zen.send()
            }
            Kit.SmallButton {
                objectName: "zen-undo"
                visible: !view.zen.is_comment && view.zen.may_write
                enabled: view.zen.undo_available
                anchors.verticalCenter: parent.verticalCenter
                small: true
                icon: "undo-2"
                tooltip: I18n.texts["task.undo"]
                onClicked: view.zen.undo()
            }
            Kit.SmallButton {
                objectName: "zen-redo"
                visible: !view.zen.is_comment && view.zen.may_write
                enabled: view.zen.redo_available
                anchors.verticalCenter: parent.verticalCenter
                small: true
                icon: "redo-2"
                tooltip: I18n.texts["task.redo"]
                onClicked: view.zen.redo()
            }
        }
    }

    // The first-run hint, under the exit pill.
    Rectangle {
        objectName: "zen-hint"
        visible: view.zen.hint_visible
        anchors.right: parent.right
        anchors.rightMargin: 10 * view.s
        y: 48 * view.s
        width: 268 * view.s
        height: hint_column.implicitHeight
        radius: 10 * view.s
        color: Kit.Theme.colors.foreground
        // Two black shadows at 10 %, as under the board's floating card.
        Item {
            objectName: "zen-hint-shadow"
            anchors.fill: parent
            z: -2
            SoftShadow { dy: 10 * view.s; blur: 15 * view.s; spread: -3 * view.s; radius: 10 * view.s }
            SoftShadow { dy: 4 * view.s; blur: 6 * view.s; spread: -4 * view.s; radius: 10 * view.s }
        }
        Rectangle {
            width: 10 * view.s
            height: width
            radius: 2 * view.s
            rotation: 45
            color: parent.color
            y: -5 * view.s
            anchors.right: parent.right
            anchors.rightMargin: 44 * view.s
            z: -1
        }
        Column {
            id: hint_column
            width: parent.width
            topPadding: 10 * view.s
            leftPadding: 12 * view.s
            rightPadding: 12 * view.s
            bottomPadding: 6 * view.s
            spacing: 2 * view.s
            Text {
                textFormat: Text.PlainText
                width: parent.width - 24 * view.s
                wrapMode: Text.Wrap
                text: I18n.texts["task.zen_hint_back"]
                color: Kit.Theme.colors.background
                font: Kit.Theme.fonts.caption_strong
            }
            Text {
                textFormat: Text.PlainText
                visible: !view.zen.is_comment
                width: parent.width - 24 * view.s
                wrapMode: Text.Wrap
                opacity: 0.8
                text: I18n.texts["task.zen_hint_saves"]
                color: Kit.Theme.colors.background
                font: Kit.Theme.fonts.meta
            }
            Item {
                width: parent.width - 24 * view.s
                height: ok.height
                // A link-like action: 26 high, half a rem each side, 12.5 px at weight 600.
                Kit.SmallButton {
                    id: ok
                    objectName: "zen-hint-ok"
                    anchors.right: parent.right
                    height: 26 * view.s
                    implicitWidth: ok_label.implicitWidth + view.rem
                    radius: 7 * view.s
                    style: Kit.Theme.fonts.detail_strong
                    text_color: Kit.Theme.colors["zen.hint.action.foreground"]
                    onClicked: view.zen.dismiss_hint()
                    Text {
                        id: ok_label
                        objectName: "zen-hint-ok-text"
                        textFormat: Text.PlainText
                        text: I18n.texts["task.zen_hint_ok"]
                        color: ok.text_color
                        font: ok.style
                    }
                }
            }
        }
    }
}
