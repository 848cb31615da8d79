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

    Rectangle {
        // The large drop shadow under the surface.
        visible: ghost.has_card
        anchors.fill: parent
        anchors.margins: -6 * Kit.Theme.scale
        anchors.topMargin: -2 * Kit.Theme.scale
        radius: 18 * Kit.Theme.scale
        color: Kit.Theme.with_opacity(Kit.Theme.colors.foreground, 0.12)
    }
    Loader {
        id: loader
        active: ghost.has_card
        width: ghost.card_width
        sourceComponent: TaskCardItem {
            card_data: ghost.card_data // qmllint disable unqualified
        }
    }
}
