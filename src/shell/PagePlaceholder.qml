import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// The page of a route that no area has registered yet: names the route and the pending task.
Item {
    id: placeholder
    required property PlaceholderPage page
    objectName: "page-placeholder"

    Column {
        anchors.centerIn: parent
        spacing: 8 * Kit.Theme.scale
        Kit.Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.page.route_text
            style: Kit.Theme.fonts.heading
        }
        Kit.Label {
            objectName: "page-placeholder-task"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: placeholder.page.pending_task.length > 0
            text: placeholder.page.pending_task
            color: Kit.Theme.colors["muted.foreground"]
        }
    }
}
