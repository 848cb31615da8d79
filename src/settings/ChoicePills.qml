pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card as Card

// One choice out of a short list, as pills in a rounded frame. `options` is a list of
// { value, label } in display order (labels already translated); the pill ids are
// "{prefix}-{index}". A pill is highlighted when its value is strictly equal to `current`
// (texts exactly, case included; numbers by value), so several equal options all light up and
// a current value matching none lights none. Every click, the highlighted pill's too, emits
// chosen() with the pill's value: the owner stores it and the next `current` moves the highlight.
//
//   ChoicePills {
//       prefix: "theme"; options: section.theme_options; current: section.theme
//       onChosen: (value) => section.set_theme(value)
//   }
Rectangle {
    id: choice
    property string prefix
    property var options: []
    property var current
    signal chosen(var value, int index)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    implicitWidth: pills.implicitWidth + 6 * s
    implicitHeight: Math.max(pills.implicitHeight, 0) + 6 * s
    radius: 10 * s
    color: Kit.Theme.colors["secondary.background"]

    Row {
        id: pills
        anchors.centerIn: parent
        spacing: 2 * choice.s
        Repeater {
            model: choice.options
            Rectangle {
                id: pill
                required property var modelData
                required property int index
                readonly property bool highlighted: modelData.value === choice.current
                objectName: choice.prefix + "-" + index
                implicitWidth: label.implicitWidth + 1.5 * choice.rem
                implicitHeight: 30 * choice.s
                width: implicitWidth
                height: implicitHeight
                radius: 8 * choice.s
                color: highlighted ? Appearance.surface : "transparent"
                Card.SoftShadow {
                    // The raised look of the highlighted pill: 1 px down, blurred over 2 px
                    // (unscaled, as the rest of the app's shadows).
                    visible: pill.highlighted
                    z: -1
                    dy: 1
                    blur: 2
                    alpha: 0.05
                    radius: pill.radius
                }
                Text {
                    id: label
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: String(pill.modelData.label)
                    font: Kit.Theme.fonts.caption_strong
                    color: pill.highlighted ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    enabled: choice.enabled
                    onClicked: choice.chosen(pill.modelData.value, pill.index)
                }
            }
        }
    }
}
