import QtQuick
import Vuro.Kit as Kit

// Not bound: the board makes the ghost from its own component, and Qt 6.4 then refuses the
// bound card component inside it ("outside its creation context").
// The card under the pointer while it is dragged: the card on a floating surface as wide as the
// card that was grabbed; nothing without a card.
Item {
    id: ghost
    property var card_data          // task_card; invalid draws nothing
    property real card_width: 0
    readonly property bool has_card: card_data !== undefined && card_data !== null && card_data.valid
    objectName: "card-ghost"
    width: card_width
    height: loader.item ? (loader.item as Item).implicitHeight : 0
    opacity: 0.97

    // The surface with its shadow, drawn once into an image that is then only moved: the ghost
    // moves on every frame of a drag, and its shadow is a stack of large translucent shapes.
    // The image reaches past the card by the shadow's extent (unscaled, as the shadow is).
    readonly property real shadow_room: 16
    Item {
        x: -ghost.shadow_room
        y: -ghost.shadow_room
        width: ghost.width + 2 * ghost.shadow_room
        height: ghost.height + 2 * ghost.shadow_room
        layer.enabled: ghost.has_card && width > 0 && height > 0
        // The large drop shadow under the surface: two black shadows at 0.1, in both themes; its
        // offsets, blurs and spreads are pixels at every scale, its corners the card's.
        Item {
            objectName: "card-ghost-shadow"
            visible: ghost.has_card
            x: ghost.shadow_room
            y: ghost.shadow_room
            width: ghost.width
            height: ghost.height
            SoftShadow {
                dy: 10
                blur: 15
                spread: -3
                radius: 14 * Kit.Theme.scale
            }
            SoftShadow {
                dy: 4
                blur: 6
                spread: -4
                radius: 14 * Kit.Theme.scale
            }
        }
        // The card is made from its file with the card it starts from (the binding below follows
        // later ones) whenever there is one, and goes when there is none.
        Loader {
            id: loader
            x: ghost.shadow_room
            y: ghost.shadow_room
            width: ghost.card_width
        }
    }
    function load() {
        if (ghost.has_card) loader.setSource(Qt.resolvedUrl("TaskCardItem.qml"), { card_data: ghost.card_data })
        else loader.source = ""
    }
    onHas_cardChanged: load()
    Component.onCompleted: load()
    Binding {
        when: loader.item !== null
        target: loader.item
        property: "card_data"
        value: ghost.card_data
    }
}
