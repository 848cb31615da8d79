pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// A run's error (or, muted, its current step) in a rounded box.
Rectangle {
    id: box
    property string text
    property bool muted: false
    readonly property real s: Kit.Theme.scale
    width: parent ? parent.width : 0
    height: label.implicitHeight + 0.75 * Kit.Theme.text_size
    radius: 8 * s
    color: muted ? Kit.Theme.colors["muted.background"] : Kit.Theme.with_opacity(Kit.Theme.colors["danger.background"], 0.12)
    Text {
        id: label
        x: 0.625 * Kit.Theme.text_size
        y: 0.375 * Kit.Theme.text_size
        width: box.width - 2 * x
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: box.text
        color: box.muted ? Kit.Theme.colors["muted.foreground"] : Kit.Theme.colors["danger.background"]
        font: Kit.Theme.fonts.mono_meta
    }
}
