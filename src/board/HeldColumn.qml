pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card

// The picture of a held column under the pointer and while it settles into its slot: its header
// (with an inert ellipsis) and its first cards, clipped to the column's height when the drag
// began, on a large shadow.
Item {
    id: held
    property var frame: ({})
    // The column's first cards, rows {task_id, card_data}.
    property var cards: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "column-held"
    opacity: 0.97

    // The picture drawn once into an image that then only moves: the column follows the pointer
    // on every frame of its drag, over a shadow of large translucent shapes. The image reaches
    // past the column by the shadow's extent (unscaled, as the shadow is).
    readonly property real shadow_room: 16
    Item {
        x: -held.shadow_room
        y: -held.shadow_room
        width: held.width + 2 * held.shadow_room
        height: held.height + 2 * held.shadow_room
        layer.enabled: held.width > 0 && held.height > 0
        Item {
            x: held.shadow_room
            y: held.shadow_room
            width: held.width
            height: held.height

            // The large drop shadow under the column: two black shadows at 0.1, in pixels at every
            // scale, its corners the column's.
            Item {
                objectName: "column-held-shadow"
                anchors.fill: parent
                SoftShadow {
                    dy: 10
                    blur: 15
                    spread: -3
                    radius: 16 * held.s
                }
                SoftShadow {
                    dy: 4
                    blur: 6
                    spread: -4
                    radius: 16 * held.s
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 16 * held.s
                color: Appearance.background
                border.width: 2
                border.color: Kit.Theme.with_opacity(Kit.Theme.colors["drop_target.background"], 0.4)
                clip: true

                ColumnHeader {
                    id: header
                    width: parent.width
                    column_id: "held"
                    name: held.frame.name ?? ""
                    dot_color: held.frame.color ?? ""
                    description: held.frame.description ?? ""
                    is_done: held.frame.is_done ?? false
                    count: held.frame.count ?? 0
                    // The trigger's look, inert: no tooltip, menu or handler.
                    Kit.SmallButton {
                        objectName: "column-menu-held"
                        small: true
                        icon: "ellipsis"
                        text_color: Kit.Theme.colors["muted.foreground"]
                        activeFocusOnTab: false
                    }
                }
                Column {
                    x: 0.5 * held.rem
                    y: header.height + 0.25 * held.rem
                    width: parent.width - held.rem
                    Repeater {
                        model: held.cards
                        delegate: Item {
                            id: slot
                            required property task_card card_data
                            width: parent.width
                            height: card.implicitHeight + 8 * held.s
                            TaskCardItem {
                                id: card
                                width: parent.width
                                card_data: slot.card_data
                            }
                        }
                    }
                }
            }
        }
    }
}
