pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App
import Vuro.Card
import Vuro.RichText

// One comment: author and time, the body (a read-only editor), its files, the run it answers,
// and Reply, Edit and Delete. An unseen comment reports once it is in view; a comment that just
// arrived grows into place (its reveal shows that fraction of its height, at that opacity).
Item {
    id: item
    required property ActivityView activity
    required property var comment
    // The area the user sees of the activity (the panel's scroll).
    property Item viewport: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool arriving: comment.fresh
    // The view's arrival progress at its clock, read again on every frame of the arrival.
    readonly property real arrival: item.arriving ? item.progress(item.activity.arrival_frame) : 1
    function progress(frame: int): real {
        const value = item.activity.arrival(item.comment.id)
        return value < 0 ? 1 : Math.min(1, value)
    }
    objectName: "comment-" + comment.id
    implicitHeight: reveal.height

    ActivityProbe {
        objectName: "seen-probe-" + item.comment.id
        anchors.fill: parent
        viewport: item.viewport
        watching: item.comment.unseen
        onEntered: item.activity.mark_comment_read(item.comment.id)
    }

    Item {
        id: reveal
        objectName: item.arriving ? "comment-arrival-" + item.comment.id : ""
        width: item.width
        height: content.implicitHeight * item.arrival
        clip: item.arriving

        ActivityTimelineRow {
            id: content
            width: item.width
            opacity: item.arrival
            spacing: 0.25 * item.rem
            lead: PersonAvatar {
                visible: !item.comment.reply && item.comment.has_author
                anchors.horizontalCenter: parent.horizontalCenter
                avatar: item.comment.avatar
            }
            // Replies have no lead column: the small avatar sits in the header.
            has_lead: !item.comment.reply
            ActivityHeader {
                width: parent.width
                name: item.comment.name
                time: item.comment.time
                show_avatar: item.comment.reply && item.comment.has_author
                avatar: item.comment.avatar
            }
            RichTextEditor {
                objectName: "comment-body-" + item.comment.id
                width: parent.width
                editor: item.comment.body
            }
            Flow {
                objectName: "comment-tiles-" + item.comment.id
                visible: item.comment.tiles.length > 0
                width: parent.width
                spacing: 0.5 * item.rem
                Repeater {
                    model: item.comment.tiles
                    delegate: AttachmentTile {
                        id: comment_tile
                        required property var modelData
                        attachment_id: modelData.id
                        filename: modelData.name
                        media_kind: modelData.kind
                        preview: modelData.preview
                        onOpen: item.activity.open_comment_file(comment_tile, item.comment.id, comment_tile.modelData.index)
                    }
                }
            }
            Repeater {
                model: item.comment.files
                // The whole row, icon included, points and opens the file.
                delegate: Item {
                    id: file_row
                    required property var modelData
                    objectName: "comment-file-" + modelData.id
                    width: file_line.implicitWidth
                    height: file_line.implicitHeight
                    Row {
                        id: file_line
                        spacing: 0.375 * item.rem
                        Kit.Icon {
                            name: "file"
                            width: 14 * item.s
                            height: width
                            color: Kit.Theme.colors["primary.background"]
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Kit.Label {
                            text: file_row.modelData.name
                            style: Kit.Theme.fonts.detail
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, content.width - 40 * item.s)
                            color: Kit.Theme.colors["primary.background"]
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: item.activity.open_comment_file(file_row, item.comment.id, file_row.modelData.index)
                    }
                }
            }
            Repeater {
                model: item.comment.proposals
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    width: parent ? parent.width : 0
                    height: card_row.implicitHeight + 1.5 * item.rem
                    radius: 12 * item.s
                    color: Appearance.surface
                    border.width: 1
                    border.color: Kit.Theme.colors.border
                    Row {
                        id: card_row
                        x: 0.75 * item.rem
                        y: 0.75 * item.rem
                        width: card.width - 1.5 * item.rem
                        spacing: 0.75 * item.rem
                        Kit.Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: card.modelData.icon
                            width: 18 * item.s
                            height: width
                            color: Kit.Theme.colors["muted.foreground"]
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: card_row.width - 18 * item.s - open_button.width - 2 * card_row.spacing
                            Text {
                                width: parent.width
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                text: card.modelData.title
                                color: Kit.Theme.colors.foreground
                                font: Kit.Theme.fonts.row_title_strong
                            }
                            Text {
                                width: parent.width
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                text: card.modelData.hint
                                color: Kit.Theme.colors["muted.foreground"]
                                font: Kit.Theme.fonts.detail
                            }
                        }
                        Kit.SmallButton {
                            id: open_button
                            anchors.verticalCenter: parent.verticalCenter
                            objectName: "proposal-" + card.modelData.id
                            small: true
                            icon: "external-link"
                            text: I18n.texts["task.proposal_open"]
                            // The kit's default variant: the page's fill inside a border.
                            base_color: Kit.Theme.colors.background
                            hover_color: Kit.Theme.colors["accent.background"]
                            border.width: 1
                            border.color: Kit.Theme.colors.border
                            onClicked: item.activity.open_url(card.modelData.url)
                        }
                    }
                }
            }
            Flow {
                objectName: "comment-actions-" + item.comment.id
                x: -8 * item.s
                width: parent.width + 8 * item.s
                spacing: 0.25 * item.rem
                Row {
                    readonly property var run: item.comment.run ?? ({ id: "", status: "", color: "", working: false, can_act: false })
                    visible: item.comment.run !== undefined
                    spacing: 0.25 * item.rem
                    ActivityStatus {
                        activity: item.activity
                        status_text: parent.run.status
                        tone: parent.run.color
                        started: parent.run.started
                        finished: parent.run.finished
                    }
                    ActivityRunControls { activity: item.activity; run: parent.run }
                }
                Kit.SmallButton {
                    objectName: "reply-" + item.comment.id
                    visible: item.comment.can_reply
                    text: I18n.texts["task.reply"]
                    onClicked: item.activity.reply(item.comment.id)
                }
                Kit.SmallButton {
                    objectName: "edit-comment-" + item.comment.id
                    visible: item.comment.can_edit
                    text: I18n.texts["task.comment_edit"]
                    onClicked: item.activity.edit(item.comment.id)
                }
                Kit.SmallButton {
                    objectName: "delete-comment-" + item.comment.id
                    visible: item.comment.can_delete
                    text: I18n.texts["task.comment_delete"]
                    onClicked: item.activity.remove(item.comment.id)
                }
            }
        }
    }
}
