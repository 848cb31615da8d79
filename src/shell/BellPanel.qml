import QtQuick
import Vuro.App
import Vuro.Inbox

// The bell's popover panel (the rail hands it to the bell, whose popover makes it): the inbox's
// list in the program's popover surface, made once the bell hands itself over; a click on a row
// goes back to the bell.
PopoverPanel {
    id: bell_panel
    // The bell; null until it hands itself over.
    property BellButton bell: null
    // The list in a box of its own with the panel's spacing again: it sits twice that far (1.5
    // rem) inside the popover's surface.
    Item {
        objectName: "bell-popover-box"
        implicitWidth: list.implicitWidth + 2 * bell_panel.padding
        implicitHeight: list.implicitHeight + 2 * bell_panel.padding
        Loader {
            id: list
            x: bell_panel.padding
            y: bell_panel.padding
        }
    }
    onBellChanged: {
        if (bell !== null) list.setSource(Qt.resolvedUrl("BellPanelList.qml"), { inbox: bell.inbox })
        else list.source = ""
    }
    Connections {
        target: list.item as BellList
        function onOpen_requested(notification_id: string) { bell_panel.bell.open_row(notification_id) }
    }
}
