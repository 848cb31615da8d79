import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// A settings card: the title and an optional hint on top, then the rows given as its children,
// one under the other. Fills the width it is given; the height follows the rows.
//
//   SettingsCard {
//       title: I18n.texts["settings.interface"]
//       hint: I18n.texts["settings.interface_hint"]
//       SettingsRow { label: ...; ChoicePills { ... } }
//   }
Rectangle {
    id: card
    property string title
    property string hint
    default property alias rows: body.data
    readonly property real rem: Kit.Theme.text_size
    readonly property real s: Kit.Theme.scale
    readonly property real padding: 1.25 * rem

    implicitWidth: 480 * s
    implicitHeight: column.implicitHeight + 2 * padding
    radius: 14 * s
    color: Appearance.surface
    // One pixel whatever the scale.
    border.width: 1
    border.color: Kit.Theme.colors.border

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.rem

        Column {
            width: parent.width
            spacing: 0.25 * card.rem
            Kit.Label {
                objectName: card.objectName.length > 0 ? card.objectName + "-title" : ""
                width: parent.width
                text: card.title
                style: Kit.Theme.fonts.block_title
            }
            Kit.Label {
                objectName: card.objectName.length > 0 ? card.objectName + "-hint" : ""
                width: parent.width
                visible: card.hint.length > 0
                text: card.hint
                style: Kit.Theme.fonts.caption
                muted: true
                // 1.45 times the text size, not times the font's own line.
                lineHeightMode: Text.FixedHeight
                lineHeight: 1.45 * font.pixelSize
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: card.rem
            visible: children.length > 0
        }
    }
}
