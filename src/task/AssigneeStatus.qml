import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// What an assignee is doing, in the colour of its tone (green working, red failed, muted
// otherwise); `fallback` stands in when there is no status (people).
Text {
    id: line
    required property string status
    required property int tone      // TaskPanel.Tone
    property string fallback
    textFormat: Text.PlainText
    visible: text.length > 0
    text: status.length > 0 ? status : fallback
    elide: Text.ElideRight
    color: status.length === 0 ? Kit.Theme.colors["muted.foreground"]
           : tone === TaskPanel.Green ? Appearance.green
           : tone === TaskPanel.Danger ? Kit.Theme.colors["danger.background"]
           : Kit.Theme.colors["muted.foreground"]
    font: Kit.Theme.fonts.hint
}
