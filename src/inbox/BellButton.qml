import QtQuick
import Vuro.Kit as Kit
import Vuro.Inbox

// The rail's bell: the button with the unread badge, and the popover listing every notification
// of the inbox. Hovering a row marks it read, clicking it opens its task, "Read all" marks
// everything read. The rail sets the sizes (before the scale) and fades the label.
Item {
    id: bell
    required property Inbox inbox
    // The popover's panel, made when it opens: it gets this bell as its `bell` and shows the
    // inbox's BellList in the program's popover surface (the shell gives it).
    required property Component panel
    property real row_height: 40
    property real icon_size: 18
    property real label_opacity: 1
    readonly property real s: Kit.Theme.scale
    readonly property alias popover_open: popover.open

    implicitWidth: popover.implicitWidth
    implicitHeight: row_height * s

    function open_row(notification_id: string) {
        popover.dismiss()
        bell.inbox.open_notification(notification_id)
    }

    Kit.Popover {
        id: popover
        popover_id: "bell-popover"
        framed: false
        anchors.fill: parent
        content: bell.panel

        Rectangle {
            id: trigger
            objectName: "bell"
            signal clicked()
            implicitWidth: row.implicitWidth + 2 * row.x
            implicitHeight: bell.row_height * bell.s
            radius: Kit.Theme.radius
            color: area.containsMouse || popover.open ? Kit.Theme.colors["sidebar.accent.background"] : "transparent"

            Row {
                id: row
                x: (bell.row_height - bell.icon_size) / 2 * bell.s
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12 * bell.s
                Kit.Icon {
                    name: "bell"
                    width: bell.icon_size * bell.s
                    height: width
                    color: Kit.Theme.colors["sidebar.foreground"]
                    anchors.verticalCenter: parent.verticalCenter
                }
                Kit.Label {
                    objectName: "bell-label"
                    text: BellTexts.title
                    opacity: bell.label_opacity
                    visible: bell.label_opacity > 0
                    color: Kit.Theme.colors["sidebar.foreground"]
                    wrapMode: Text.NoWrap
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: trigger.clicked()
            }
        }
    }
    // The panel is made by the popover; it gets the bell from here and hands clicks back to it.
    Binding {
        when: popover.panel !== null
        target: popover.panel
        property: "bell"
        value: bell
    }

    Rectangle {
        objectName: "bell-badge"
        visible: bell.inbox.unread_count > 0
        x: (0.5 * bell.row_height + 2) * bell.s
        y: 4 * bell.s
        height: 16 * bell.s
        width: Math.max(16 * bell.s, badge_text.implicitWidth + 8 * bell.s)
        radius: height / 2
        color: Kit.Theme.colors["danger.background"]
        Text {
            id: badge_text
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: bell.inbox.badge_text
            color: Kit.Theme.colors["danger.foreground"]
            font: Kit.Theme.fonts.icon_badge
        }
    }
}
