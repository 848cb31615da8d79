import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A mascot picture of a kind, in the theme's variant: 1.4 × base wide and base high, scaled.
AnimatedImage {
    property string kind: "empty_done"
    property real base: 180
    source: Appearance.pictures[kind]
    width: 1.4 * base * Kit.Theme.scale
    height: base * Kit.Theme.scale
    fillMode: Image.PreserveAspectFit
    playing: visible
}
