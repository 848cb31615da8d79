pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// A value chip of a change row or a badge: accent (new, added), neutral, or struck (removed).
Rectangle {
    id: chip
    property string text
    property bool accent: false
    property bool struck: false
    // A rounded badge ("undo", "undone", a CI result) rather than a value.
    property bool badge: false
    property bool danger: false
    readonly property real s: Kit.Theme.scale
    // The widest the chip may be (the width of the line it stands in); longer texts are elided.
    property real max_width: Infinity
    implicitWidth: Math.min(label.implicitWidth + 14 * s, max_width)
    implicitHeight: label.implicitHeight + 2 * s
    width: implicitWidth
    height: implicitHeight
    radius: badge ? height / 2 : 5 * s
    color: danger ? Kit.Theme.with_opacity(Kit.Theme.colors["danger.background"], 0.12)
         : accent ? Kit.Theme.colors["accent.background"]
         : badge ? Kit.Theme.colors["secondary.background"] : "transparent"
    border.width: accent || badge ? 0 : 1
    border.color: Kit.Theme.colors.border
    Kit.Label {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 14 * chip.s)
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        text: chip.text
        // A badge in the note style (11 px), a value in the tiny one (12 px, medium).
        style: chip.badge ? Kit.Theme.fonts.note : Kit.Theme.fonts.tiny
        font.strikeout: chip.struck
        color: chip.danger ? Kit.Theme.colors["danger.background"]
             : chip.accent ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors["muted.foreground"]
    }
}
