import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// Loaders here make inline components in a context of their own, which Qt 6.4 refuses for bound
// components (ComponentBehavior: Bound); the few lines inside them that read this file's ids are
// marked for the linter.

// The kit's tooltip: a small label below `target` (by default the item it is declared in),
// shown once the pointer has rested on the target for `delay` ms, hidden when the pointer leaves
// or presses it, and kept inside the window. Nothing shows while `text` is empty.
//
//   Button { Tooltip { text: I18n.texts["common.delete"] } }
//
// A text the caller keeps (a copy, or a text shared with other views) is bound the same way:
// Tooltip { text: column.name }.
Item {
    id: tooltip
    property Item target: parent
    property string text
    property alias delay: intent.open_delay
    readonly property bool shown: popup.item !== null && (popup.item as T.Popup).visible
    // The popup's label while it shows, for tests and screenshots.
    readonly property Item label: popup.item !== null ? (popup.item as T.Popup).contentItem : null

    width: 0
    height: 0

    HoverIntent {
        id: intent
        target: tooltip.target
        open_delay: 500
        close_delay: 0
        enabled: tooltip.text.length > 0 && tooltip.target !== null && tooltip.target.enabled
    }

    // Built when it first shows and dropped when it hides: views carry many tooltips, and a
    // popup for each would cost more than the rest of a list row.
    Loader {
        id: popup
        active: intent.open
        sourceComponent: Component {
            T.Popup {
                parent: tooltip.target // qmllint disable unqualified
                visible: true
                // Above every other popup: menus and dialogs have tooltips of their own.
                z: 1000
                closePolicy: T.Popup.NoAutoClose
                focus: false
                modal: false
                margins: Theme.text_size * 0.25
                padding: 0
                topPadding: Theme.text_size * 0.25
                bottomPadding: Theme.text_size * 0.25
                leftPadding: Theme.text_size * 0.5
                rightPadding: Theme.text_size * 0.5
                // Long texts wrap at about 20 rem instead of running across the window.
                implicitWidth: Math.min(implicitContentWidth, Theme.text_size * 20) + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                readonly property point placed: intent.open // qmllint disable unqualified
                    ? intent.place(width, height, Theme.text_size * 0.375, Theme.text_size * 0.25, true)
                    : Qt.point(0, 0)
                x: placed.x
                y: placed.y

                contentItem: Label {
                    objectName: tooltip.objectName.length > 0 ? tooltip.objectName + "-label" : "" // qmllint disable unqualified
                    text: tooltip.text // qmllint disable unqualified
                    style: Theme.fonts.caption
                    color: Theme.colors["popover.foreground"]
                    wrapMode: Text.Wrap
                }
                background: Rectangle {
                    radius: Theme.radius * 0.6
                    color: Theme.colors["popover.background"]
                    border.width: 1
                    border.color: Theme.colors.border
                }
            }
        }
    }
}
