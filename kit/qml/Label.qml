import QtQuick
import Vuro.Kit

// Text in one of the theme's text styles (Theme.fonts: body unless told) and the theme's text
// colour, or its muted one. `weight` overrides the style's weight where a state asks for it.
// Plain text unless told: what the service sends is never read as markup.
Text {
    property font style: Theme.fonts.body
    property int weight: style.weight
    property bool muted: false
    color: muted ? Theme.colors["muted.foreground"] : Theme.colors.foreground
    font.family: style.family
    font.pixelSize: style.pixelSize
    font.weight: weight
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
