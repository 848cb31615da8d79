import QtQuick
import Vuro.Card
import Vuro.Board

// A card with every part, made out of sight while the board loads.
TaskCardItem {
    required property BoardView view
    card_data: view.sample_card
}
