pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The filter bar's chips "board-filter-chips": one pill per active filter, in the filters' order,
// each removed by its close icon. The row clips to the width it is given.
Item {
    id: bar_chips
    required property FiltersModel filters
    readonly property real s: Kit.Theme.scale
    readonly property color ink: Kit.Theme.colors["primary.background"]

    objectName: "board-filter-chips"
    implicitWidth: row.implicitWidth
    implicitHeight: 28 * s
    clip: true

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.375 * Kit.Theme.text_size
        Repeater {
            model: bar_chips.filters.chips
            delegate: Rectangle {
                id: chip
                required property string key
                required property string label
                objectName: "filter-chip-" + key
                width: chip_row.implicitWidth + 20 * bar_chips.s
                height: 28 * bar_chips.s
                radius: height / 2
                color: Kit.Theme.with_opacity(bar_chips.ink, 0.12)
                Row {
                    id: chip_row
                    anchors.centerIn: parent
                    spacing: 0.25 * Kit.Theme.text_size
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.label
                        color: bar_chips.ink
                        font: Kit.Theme.fonts.detail_medium
                    }
                    Kit.Icon {
                        objectName: chip.objectName + "-remove"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "close"
                        width: 13 * bar_chips.s
                        height: width
                        color: bar_chips.ink
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler {
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            onTapped: bar_chips.filters.remove_chip(chip.key)
                        }
                        Kit.Tooltip { text: I18n.texts["board.remove_filter"] }
                    }
                }
            }
        }
    }
}
