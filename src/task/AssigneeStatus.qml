import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// What an assignee is doing, in the colour of its tone (green working, red failed, muted
// otherwise); `fallback` stands in when there is no status (people).
Text {
    id: line
    required property var person    // {status, tone}
    property string fallback
    textFormat: Text.PlainText
    visible: text.length > 0
    text: person.status.length > 0 ? person.status : fallback
    elide: Text.ElideRight
    color: person.status.length === 0 ? Kit.Theme.colors["muted.foreground"]
           : person.tone === 0 ? Appearance.green
           : person.tone === 2 ? Kit.Theme.colors["danger.background"]
           : Kit.Theme.colors["muted.foreground"]
    font.family: Kit.Theme.font_family
    font.pixelSize: 11.5 * Kit.Theme.scale
}
