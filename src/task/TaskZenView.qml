import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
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
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "task-zen"
    focus: true

    Rectangle { anchors.fill: parent; color: Kit.Theme.colors.background }
    Keys.onPressed: (event) => { event.accepted = view.zen.handle_key(event.key, event.nativeScanCode, event.modifiers) }
    Component.onCompleted: forceActiveFocus()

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
                font.pixelSize: 13.5 * view.s
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "zen-subtitle"
                textFormat: Text.PlainText
                width: Math.max(0, Math.min(implicitWidth, title_row.width - mode_title.width - title_row.spacing))
                text: view.zen.subtitle
                color: Kit.Theme.colors["muted.foreground"]
                font.pixelSize: 12.5 * view.s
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
                    font.family: Kit.Theme.font_family
                    font.pixelSize: 12 * view.s
                }
            }
            // Others in the shared description, overlapping circles.
            Row {
                objectName: "zen-peers"
                visible: view.zen.peers.length > 0
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 0.25 * view.rem
                rightPadding: 0.25 * view.rem
                spacing: -2 * view.s
                // The view is made by the zen layer, outside the panel's file: its components
                // cannot be bound, so the circles read this file's ids unqualified.
                // qmllint disable unqualified
                Repeater {
                    model: view.zen.peers
                    Rectangle {
                        id: peer
                        required property var modelData   // {initials, color}
                        required property int index
                        objectName: "zen-peer-" + index
                        width: 22 * view.s
                        height: width
                        radius: width / 2
                        border.width: 2 * view.s
                        border.color: Kit.Theme.colors.background
                        color: peer.modelData.color.valid ? peer.modelData.color : Kit.Theme.colors["muted.foreground"]
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: peer.modelData.initials
                            color: "white"
                            font.family: Kit.Theme.font_family
                            font.pixelSize: 9.5 * view.s
                            font.weight: Font.DemiBold
                        }
                    }
                }
                // qmllint enable unqualified
            }
            SmallButton {
                objectName: "zen-properties"
                small: true
                icon: "sliders-horizontal"
                text: I18n.texts["task.zen_properties"] + "   Ctrl ."
                base_color: view.zen.properties_open ? Kit.Theme.colors["secondary.background"] : "transparent"
                onClicked: view.zen.toggle_properties()
            }
            SmallButton {
                objectName: "zen-exit"
                small: true
                icon: "minimize-2"
                text: I18n.texts["task.zen_exit"] + "   Esc"
                text_color: Kit.Theme.colors["muted.foreground"]
                base_color: Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.1)
                onClicked: view.zen.leave()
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
                spacing: 0.5 * view.rem
                readonly property real inner: width - 40 * view.s
                Text {
                    objectName: "zen-context"
                    textFormat: Text.PlainText
                    width: column.inner
                    text: view.zen.context_text
                    color: Kit.Theme.colors["muted.foreground"]
                    font.pixelSize: 12.5 * view.s
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.zen.open_properties()
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: !view.zen.is_comment
                    width: column.inner
                    text: view.panel.title
                    wrapMode: Text.Wrap
                    color: Kit.Theme.colors.foreground
                    font.pixelSize: 28 * view.s
                    font.weight: Font.Bold
                }
                // Comment mode: the comment the composer answers.
                Rectangle {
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
                            Loader {
                                active: view.panel.reply_has_author
                                anchors.verticalCenter: parent.verticalCenter
                                sourceComponent: PersonAvatar { avatar: view.panel.reply_avatar } // qmllint disable unqualified
                            }
                            Text {
                                objectName: "zen-reply-author"
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: view.panel.reply_name
                                color: Kit.Theme.colors["muted.foreground"]
                                font.family: Kit.Theme.font_family
                                font.pixelSize: 12.5 * view.s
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
                                font.family: Kit.Theme.font_family
                                font.pixelSize: 14 * view.s
                            }
                        }
                    }
                }
                SmallButton {
                    objectName: "zen-new-comments"
                    visible: view.zen.is_comment && view.zen.new_comment_count > 0
                    small: true
                    icon: "arrow-up-right"
                    text: view.zen.new_comments_text
                    onClicked: view.zen.leave()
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
                        font.pixelSize: 16 * view.s
                        font.weight: Font.DemiBold
                    }
                    SmallButton {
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
                        font.pixelSize: 13 * view.s
                    }
                    StatusPicker { objectName: "zen-status"; panel: view.panel }
                }
                PropertiesView { width: parent.width; panel: view.panel; wide: true; shows_pull_requests: true }
            }
        }
    }

    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 36 * view.s
        color: Kit.Theme.colors.background
        Rectangle { width: parent.width; height: 1; color: Kit.Theme.colors.border }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 10 * view.s
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * view.rem
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: view.zen.is_comment ? "Ctrl ↵" : view.zen.words_text
                color: Kit.Theme.colors["muted.foreground"]
                font.pixelSize: 11.5 * view.s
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
                font.pixelSize: 13 * view.s
                font.weight: Font.DemiBold
            }
            Text {
                textFormat: Text.PlainText
                visible: !view.zen.is_comment
                width: parent.width - 24 * view.s
                wrapMode: Text.Wrap
                opacity: 0.8
                text: I18n.texts["task.zen_hint_saves"]
                color: Kit.Theme.colors.background
                font.pixelSize: 12 * view.s
            }
            Item {
                width: parent.width - 24 * view.s
                height: ok.height
                SmallButton {
                    id: ok
                    objectName: "zen-hint-ok"
                    anchors.right: parent.right
                    text: I18n.texts["task.zen_hint_ok"]
                    text_color: Kit.Theme.dark ? Qt.hsla(0.627778, 0.743802, 0.52549, 1) : Qt.hsla(0.62393, 1.0, 0.77059, 1)
                    onClicked: view.zen.dismiss_hint()
                }
            }
        }
    }
}
