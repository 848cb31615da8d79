import QtQuick
import Vuro.Task

// The dates popover's content (the kit's popover makes it): the schedule field of the panel its
// owner hands over, made once the panel is there.
Item {
    id: content
    property TaskPanel panel: null
    implicitWidth: field_view.implicitWidth
    implicitHeight: field_view.implicitHeight
    Loader { id: field_view }
    onPanelChanged: {
        if (panel !== null) field_view.setSource(Qt.resolvedUrl("ScheduleView.qml"), { field: panel.schedule })
        else field_view.source = ""
    }
}
