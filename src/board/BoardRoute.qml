import QtQuick
import Vuro.Board

// The board page as the shell shows it.
BoardPage {
    required property BoardShellPage page
    view: page.board_view
}
