import QtQuick
import Vuro.Kit as Kit

// The small muted text of the relations sections: their headings and the end dates of rows.
Text {
    textFormat: Text.PlainText
    color: Kit.Theme.colors["muted.foreground"]
    font: Kit.Theme.fonts.meta
    elide: Text.ElideRight
}
