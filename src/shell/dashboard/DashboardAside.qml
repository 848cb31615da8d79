import QtQuick
import Vuro.Shell

// The dashboard's aside, one scrolling list: the title of the agents at work in its header; then
// the agents' cards, the title of "Waiting for you", the unread notifications, the activity's
// heading with the actor chips, the activity rows (day headings and events), and "Show more".
// Only the rows in sight have delegates, however many agents, notifications and events there
// are, and a row makes only the items of its own kind. The page frame makes it in a context of
// its own: the page sets `dashboard`, and this item hands it on to the list, its header and its
// footer.
Item {
    id: aside
    property Dashboard dashboard: null

    anchors.fill: parent

    AsideList {
        id: list
        anchors.fill: parent
        dashboard: aside.dashboard
        header: AgentsHeader {}
        footer: AsideFooter {}
    }
    Binding { target: list.headerItem as AgentsHeader; property: "dashboard"; value: aside.dashboard }
    Binding { target: list.headerItem as AgentsHeader; property: "width"; value: aside.width }
    Binding { target: list.footerItem as AsideFooter; property: "dashboard"; value: aside.dashboard }
    Binding { target: list.footerItem as AsideFooter; property: "width"; value: aside.width }
}
