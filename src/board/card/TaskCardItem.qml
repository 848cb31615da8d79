import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card

// The card of one task as the board shows it: cover, priority badge and attributes, title,
// excerpt and the meta row (short id, dates, counts, pull request, assignees).
// The lines inside the Loaders that read this file's ids are marked for the linter.
Rectangle {
    id: card
    required property task_card card_data
    // A click on the badge of a card whose priority may be changed, in window coordinates.
    signal priority_clicked(point window_position)

    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "card-" + card_data.task_id
    // The chips and avatars as list models: a card drawn again keeps the ones that did not change.
    CardLists {
        id: lists
        card: card.card_data
    }
    // Drawn once into an image and then only copied: a card has some fifty parts, and a board
    // moves many cards at a time (a scroll, a drop gap opening) without changing any. Whole
    // pixels high, so that the image is copied as it is rather than scaled.
    // Made again each time the card shows: a layer does not take what changed in the card
    // while it was out of sight (a board under another page), and would keep the old picture.
    layer.enabled: visible
    implicitHeight: Math.ceil(column.implicitHeight)
    color: Appearance.surface
    radius: 14 * s
    border.width: 1
    // The border as it shows over the column, but opaque: a translucent border on a card taller
    // than about a hundred pixels sends each of its side lines to the raster thread pool.
    border.color: Qt.tint(Appearance.background, Kit.Theme.with_opacity(Kit.Theme.colors.border, 0.6))
    // No clip: every part keeps inside the card (the title and excerpt elide, the meta row and
    // the cover clip themselves), and a clip per card slows the software renderer's every frame.

    Column {
        id: column
        width: parent.width
        Image {
            objectName: "card-cover"
            visible: card.card_data.cover_url.length > 0
            source: card.card_data.cover_url
            width: parent.width
            height: visible ? 120 * card.s : 0
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            clip: true
        }
        Column {
            id: body
            x: 0.75 * card.rem
            width: parent.width - 1.5 * card.rem
            topPadding: 10 * card.s
            bottomPadding: 10 * card.s
            spacing: 0.5 * card.rem

            Flow {
                objectName: "card-top-row"
                visible: card.card_data.shows_priority || card.card_data.attribute_count > 0
                width: parent.width
                spacing: 6 * card.s
                PriorityBadge {
                    id: badge
                    objectName: "priority-" + card.card_data.task_id
                    visible: card.card_data.shows_priority
                    value: card.card_data.priority
                    opacity: card.card_data.priority_clickable && badge_hover.hovered ? 0.85 : 1
                    MouseArea {
                        id: badge_area
                        anchors.fill: parent
                        enabled: card.card_data.priority_clickable
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        // Taken here, so the card's own click never sees it.
                        onClicked: (mouse) => {
                            mouse.accepted = true
                            card.priority_clicked(mapToItem(null, mouse.x, mouse.y))
                        }
                    }
                    // The tooltip is made when the pointer comes over the badge, and shows once it
                    // rests there: each tooltip watches the window's pointer, and a board holds
                    // dozens of badges.
                    HoverHandler { id: badge_hover }
                    Loader {
                        active: badge_hover.hovered
                        sourceComponent: Kit.Tooltip {}
                        // What the tooltip shows is bound here, where the card's names are known.
                        onLoaded: {
                            const tip = item as Kit.Tooltip
                            tip.target = badge
                            tip.text = Qt.binding(() => I18n.fill(I18n.texts["priority.label"], {"n": card.card_data.priority}))
                        }
                    }
                }
                Repeater {
                    model: lists.attributes
                    AttributeChipItem {}
                }
            }
            Text {
                objectName: "card-title"
                textFormat: Text.PlainText
                width: parent.width
                text: card.card_data.title
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.card_title
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.3 * 14.5 * card.s
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Text {
                objectName: "card-excerpt"
                visible: card.card_data.excerpt.length > 0
                width: parent.width
                text: card.card_data.excerpt
                textFormat: Text.PlainText
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.detail
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.35 * 12.5 * card.s
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item {
                objectName: "card-meta"
                width: parent.width
                height: Math.max(meta.implicitHeight, people.implicitHeight)
                Row {
                    id: meta
                    // The avatars keep their place; what does not fit beside them is cut (a
                    // clip only where something is cut: each one costs the software renderer).
                    width: parent.width - people.width - 0.5 * card.rem
                    clip: implicitWidth > width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.75 * card.rem
                    Text {
                        objectName: "card-short-id"
                        textFormat: Text.PlainText
                        text: card.card_data.short_id
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.mono_small_strong
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // The parts a card may lack are made only when it has them: a board makes
                    // dozens of cards at a time, and most show two or three of these.
                    Loader {
                        active: card.card_data.range_label.length > 0
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: ValueElement {
                            objectName: "card-dates"
                            icon: "calendar"
                        }
                        onLoaded: {
                            const element = item as ValueElement
                            element.text = Qt.binding(() => card.card_data.range_label)
                            element.color = Qt.binding(() => card.card_data.overdue ? Kit.Theme.colors["danger.background"]
                                                                                    : Kit.Theme.colors["muted.foreground"])
                        }
                    }
                    Loader {
                        active: card.card_data.children_count > 0
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: ValueElement {
                            objectName: "card-children"
                            icon: "list-tree"
                        }
                        onLoaded: (item as ValueElement).text = Qt.binding(() => String(card.card_data.children_count))
                    }
                    Loader {
                        active: card.card_data.comments_count > 0
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: ValueElement {
                            objectName: "card-comments"
                            icon: "message-circle"
                        }
                        onLoaded: (item as ValueElement).text = Qt.binding(() => String(card.card_data.comments_count))
                    }
                    Loader {
                        active: card.card_data.has_pull_request
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: PullRequestChip {}
                        onLoaded: {
                            const chip = item as PullRequestChip
                            chip.icon = Qt.binding(() => card.card_data.pull_request_icon)
                            chip.state_value = Qt.binding(() => card.card_data.pull_request_state)
                            chip.label = Qt.binding(() => card.card_data.pull_request_label)
                            chip.others = Qt.binding(() => card.card_data.pull_request_others)
                        }
                    }
                }
                AvatarStack {
                    id: people
                    objectName: "card-assignees"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    avatars: lists.avatars
                    size: 20 * card.s
                }
            }
        }
    }
}
