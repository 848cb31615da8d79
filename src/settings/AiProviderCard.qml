pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// One provider of the AI connections page: its logo (a one-colour mark in the provider's colour,
// or the label's first letter), name and description, the add button "ai-add-{value}", and one
// row per connection of the provider.
Rectangle {
    id: card
    required property int index
    required property string value
    required property string label
    required property string description
    required property string logo
    required property string letter
    required property string accent
    required property real tint
    required property var connections
    signal add_requested(int card_index)
    signal menu_requested(var menu, string connection_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color ink: accent === "foreground" ? Kit.Theme.colors.foreground
                                 : accent.length > 0 ? accent : Kit.Theme.colors["muted.foreground"]

    objectName: "ai-card-" + value
    implicitHeight: body.implicitHeight + 2
    radius: 14 * s
    color: Appearance.surface
    border.width: 1
    border.color: Kit.Theme.colors.border
    clip: true

    Column {
        id: body
        x: 1
        y: 1
        width: card.width - 2

        Item {
            width: parent.width
            implicitHeight: Math.max(logo_box.height, texts.implicitHeight, add.height) + 1.75 * card.rem

            Rectangle {
                id: logo_box
                objectName: "ai-logo-" + card.value
                x: 1.25 * card.rem
                anchors.verticalCenter: parent.verticalCenter
                width: 40 * card.s
                height: 40 * card.s
                radius: 12 * card.s
                color: Kit.Theme.with_opacity(card.ink, card.tint)
                Kit.Icon {
                    objectName: "ai-logo-mark-" + card.value
                    visible: card.logo.length > 0
                    anchors.centerIn: parent
                    width: 24 * card.s
                    height: 24 * card.s
                    name: card.logo
                    color: card.ink
                }
                Kit.Label {
                    objectName: "ai-logo-letter-" + card.value
                    visible: card.logo.length === 0
                    anchors.centerIn: parent
                    text: card.letter
                    color: card.ink
                    style: Kit.Theme.fonts.section_title
                    weight: Font.Bold
                    wrapMode: Text.NoWrap
                }
            }
            Column {
                id: texts
                anchors.left: logo_box.right
                anchors.leftMargin: card.rem
                anchors.right: add.left
                anchors.rightMargin: card.rem
                anchors.verticalCenter: parent.verticalCenter
                Kit.Label {
                    width: parent.width
                    text: card.label
                    style: Kit.Theme.fonts.block_title
                }
                Kit.Label {
                    width: parent.width
                    text: card.description
                    style: Kit.Theme.fonts.meta
                    muted: true
                }
            }
            Kit.Button {
                id: add
                objectName: "ai-add-" + card.value
                anchors.right: parent.right
                anchors.rightMargin: card.rem
                anchors.verticalCenter: parent.verticalCenter
                pill: true
                icon: "plus"
                text: I18n.texts["ai.add"]
                onClicked: card.add_requested(card.index)
            }
        }
        Repeater {
            id: rows
            model: card.connections
            delegate: AiConnectionRow {
                required property int index
                width: body.width
                last: index === rows.count - 1
                corner: card.radius - 1
                onMenu_requested: (menu, connection_id) => card.menu_requested(menu, connection_id)
            }
        }
    }
}
