pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Shell

// The dashboard's aside as one scrolling list of rows (AsideRow): the agents' cards, the title of
// "Waiting for you", the unread notifications, the activity's heading with the actor chips and
// the activity rows. Only the rows in sight have delegates. Its header and footer are given by
// DashboardAside: Qt 6.4 makes them in a context of their own, which a bound file refuses.
ListView {
    id: list
    property Dashboard dashboard: null

    objectName: "dashboard-aside"
    // The first rows settle their heights after the list has placed them: start at the top.
    Component.onCompleted: to_top.start()
    Timer {
        id: to_top
        interval: 0
        onTriggered: list.positionViewAtBeginning()
    }
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: list.dashboard !== null ? list.dashboard.aside_rows : null
    reuseItems: true
    delegate: AsideRow {
        width: list.width
        dashboard: list.dashboard
    }
}
