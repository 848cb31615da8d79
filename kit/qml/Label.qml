import QtQuick
import Vuro.Kit

// Text in the theme's font and colour; size in rem (1 rem = the theme's text size).
Text {
    property real rem: 1
    property bool muted: false
    color: Theme.color(muted ? "muted.foreground" : "foreground", Theme.revision)
    font.family: Theme.font_family
    font.pixelSize: Theme.text_size * rem
    wrapMode: Text.Wrap
}
