import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The foot of the dashboard's aside: "Show more" while older activity can be loaded, else a
// margin. The list makes it in a context of its own; the aside sets `dashboard`.
Item {
    id: footer
    property Dashboard dashboard: null
    readonly property bool can_load_more: dashboard !== null && dashboard.can_load_more

    height: can_load_more ? 56 * Kit.Theme.scale : 1.5 * Kit.Theme.text_size
    Kit.PillButton {
        objectName: "more-activity"
        visible: footer.can_load_more
        anchors.centerIn: parent
        text: I18n.texts["dashboard.load_more"]
        onClicked: footer.dashboard.load_more_activity()
    }
}
