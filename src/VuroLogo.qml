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

    Repeater {
        // column, row, disc
        model: [[0, 0, true], [1, 0, false], [0, 1, false], [1, 1, true]]
        Rectangle {
            required property var modelData
            required property int index
            objectName: "logo-tile-" + index
            x: (modelData[0] === 0 ? 1 : 13) * logo.u
            y: (modelData[1] === 0 ? 1 : 13) * logo.u
            width: 10 * logo.u
            height: 10 * logo.u
            radius: (modelData[2] ? 5 : 3) * logo.u
            antialiasing: true
            color: modelData[2] ? Kit.Theme.colors["primary.background"]
                                : Appearance.orange
        }
    }
}
