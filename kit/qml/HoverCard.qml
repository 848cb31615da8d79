import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// A card of any content next to `target` (by default the item it is declared in): opens after
// the pointer has rested on the target for `open_delay` ms and closes `close_delay` ms after the
// pointer has left both the target and the card, so the pointer may move from the target into
// the card. A press on the target closes it until the pointer comes back. It opens below the
// target, or above when there is no room below, inside the window.
//
//   Rectangle {
//       objectName: "agent-chip"
//       HoverCard {
//           id: agent_card
//           objectName: "agent-card-" + agent.id
//           Loader { active: agent_card.open; sourceComponent: agent_details }  // built on opening
//       }
//   }
Item {
    id: card
    property Item target: parent
    default property alias content: body.data
    property alias open_delay: intent.open_delay
    property alias close_delay: intent.close_delay
    readonly property bool open: intent.open
    // Closes the card at once, e.g. after an action inside it.
    function close() { intent.close() }

    width: 0
    height: 0

    HoverIntent {
        id: intent
        target: card.target
        card: frame
        open_delay: 300
        close_delay: 150
        enabled: card.target !== null
    }

    T.Popup {
        id: popup
        parent: card.target
        visible: intent.open
        // Above menus and dialogs, whose targets may carry cards; below tooltips.
        z: 900
        // The pointer alone opens and closes it (see HoverIntent); it never takes the focus.
        closePolicy: T.Popup.NoAutoClose
        focus: false
        modal: false
        margins: Theme.text_size * 0.5
        padding: Theme.text_size * 0.75
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        readonly property point placed: intent.open
            ? intent.place(width, height, Theme.text_size * 0.25, Theme.text_size * 0.5, false)
            : Qt.point(0, 0)
        x: placed.x
        y: placed.y

        contentItem: Item {
            id: body
            implicitWidth: childrenRect.x + childrenRect.width
            implicitHeight: childrenRect.y + childrenRect.height
        }
        background: Rectangle {
            id: frame
            radius: Theme.radius
            color: Theme.colors["popover.background"]
            border.width: 1
            border.color: Theme.colors.border
        }
    }
}
