import QtQuick
import Vuro.App
import Vuro.Inbox

// The bell's popover panel (the kit's popover makes it): the inbox's list, made once the bell
// hands the inbox over; a click on a row is passed on.
PopoverPanel {
    id: content
    // The inbox; null until the bell hands it over.
    property Inbox inbox: null
    signal open_requested(string notification_id)
    // The list in a box of its own with the panel's spacing again: it sits twice that far (1.5
    // rem) inside the popover's surface.
    Item {
        objectName: "bell-popover-box"
        implicitWidth: list.implicitWidth + 2 * content.padding
        implicitHeight: list.implicitHeight + 2 * content.padding
        Loader {
            id: list
            x: content.padding
            y: content.padding
        }
    }
    onInboxChanged: {
        if (inbox !== null) list.setSource(Qt.resolvedUrl("BellList.qml"), { inbox: inbox })
        else list.source = ""
    }
    Connections {
        target: list.item as BellList
        function onOpen_requested(notification_id: string) { content.open_requested(notification_id) }
    }
}
