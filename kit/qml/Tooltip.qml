import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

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
    // When to open and where (the popup reads it).
    readonly property HoverIntent hover: intent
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
        readonly property bool wanted: intent.open
        function load() {
            if (wanted) setSource(Qt.resolvedUrl("TooltipPopup.qml"), { owner: tooltip })
            else source = ""
        }
        onWantedChanged: load()
        Component.onCompleted: if (wanted) load()
    }
}
