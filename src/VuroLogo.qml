pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The logo mark: a 2 × 2 grid of tiles on a 24-unit square, two discs in the theme's primary
// colour and two rounded squares in the orange accent. The caller gives the size, scale included.
Item {
    id: logo
    property real size: 56
    readonly property real u: size / 24
    width: size
    height: size

    // A tile in the grid's column and row (0 or 1): a disc or a rounded square.
    component Tile: Rectangle {
        property int column
        property int row
        property bool disc
        x: (column === 0 ? 1 : 13) * logo.u
        y: (row === 0 ? 1 : 13) * logo.u
        width: 10 * logo.u
        height: 10 * logo.u
        radius: (disc ? 5 : 3) * logo.u
        antialiasing: true
        color: disc ? Kit.Theme.colors["primary.background"] : Appearance.orange
    }
    Tile { objectName: "logo-tile-0"; column: 0; row: 0; disc: true }
    Tile { objectName: "logo-tile-1"; column: 1; row: 0; disc: false }
    Tile { objectName: "logo-tile-2"; column: 0; row: 1; disc: false }
    Tile { objectName: "logo-tile-3"; column: 1; row: 1; disc: true }
}
