import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A task card on the board: priority, title, excerpt and the footer with the short id. The
// board's own drawing of a card until the task panel's card element takes its place.
Rectangle {
    id: card
    property string task_id
    property string title
    property string short_id
    property string excerpt
    property string dates
    property int priority: 0
    property int comments: 0
    property int children: 0
    property bool is_done: false
    readonly property real s: Kit.Theme.scale
    signal priority_pressed(real window_x, real window_y)

    implicitHeight: body.implicitHeight + 24 * s
    radius: 14 * s
    color: Appearance.surface
    border.width: 1
    border.color: Kit.Theme.colors.border

    Column {
        id: body
        x: 12 * s
        y: 12 * s
        width: card.width - 24 * s
        spacing: 6 * s

        Rectangle {
            objectName: "priority-" + card.task_id
            visible: card.priority >= 1 && !card.is_done
            width: badge_text.implicitWidth + 12 * card.s
            height: 20 * card.s
            radius: 6 * card.s
            color: Kit.Theme.with_opacity(card.priority >= 9 ? Kit.Theme.colors["danger.background"]
                                          : card.priority >= 7 ? Appearance.orange
                                          : Kit.Theme.colors["primary.background"], 0.15)
            Kit.Label {
                id: badge_text
                anchors.centerIn: parent
                text: "P" + card.priority
                style: Kit.Theme.fonts.small
            }
            TapHandler {
                onPressedChanged: {
                    if (pressed) {
                        const p = parent.mapToItem(null, point.position.x, point.position.y)
                        card.priority_pressed(p.x, p.y)
                    }
                }
            }
        }
        Kit.Label {
            width: parent.width
            text: card.title.length > 0 ? card.title : "—"
            font.pixelSize: 14.5 * card.s
            font.weight: 600
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Kit.Label {
            width: parent.width
            visible: card.excerpt.length > 0
            text: card.excerpt
            font.pixelSize: 12.5 * card.s
            muted: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            spacing: 8 * card.s
            Kit.Label {
                text: card.short_id
                font.family: "JetBrains Mono"
                font.pixelSize: 11 * card.s
                muted: true
            }
            Kit.Label {
                visible: card.dates.length > 0
                text: card.dates
                font.pixelSize: 11 * card.s
                muted: true
            }
            Kit.Label {
                visible: card.children > 0
                text: "⋔ " + card.children
                font.pixelSize: 11 * card.s
                muted: true
            }
            Kit.Label {
                visible: card.comments > 0
                text: "✉ " + card.comments
                font.pixelSize: 11 * card.s
                muted: true
            }
        }
    }
}
