pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Inbox

// The bell popover's content: the header with "Read all" while something is unread, then
// "Loading…" before the first load, the empty state, or every notification in list order.
// The empty state's block is the caller's (the default property): the program's shared one.
Column {
    id: list
    required property Inbox inbox
    // A row was clicked.
    signal open_requested(string notification_id)
    default property alias empty_state: empty_slot.data
    readonly property real s: Kit.Theme.scale

    objectName: "bell-content"
    width: 380 * s
    spacing: 8 * s

    Item {
        width: parent.width
        height: Math.max(title.implicitHeight, read_all.height)
        Kit.Label {
            id: title
            text: BellTexts.title
            weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            id: read_all
            objectName: "bell-read-all"
            visible: list.inbox.unread_count > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: read_all_row.implicitWidth + 16 * list.s
            height: 28 * list.s
            radius: Kit.Theme.radius
            color: read_all_area.containsMouse ? Kit.Theme.colors["accent.background"] : "transparent"
            Row {
                id: read_all_row
                anchors.centerIn: parent
                spacing: 6 * list.s
                Kit.Icon {
                    name: "check-check"
                    width: 14 * list.s
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                }
                Kit.Label {
                    text: BellTexts.read_all
                    style: Kit.Theme.fonts.small
                    wrapMode: Text.NoWrap
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: read_all_area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: list.inbox.mark_all_read()
            }
        }
    }

    Kit.Label {
        objectName: "bell-loading"
        visible: !list.inbox.load_state.ready
        text: BellTexts.loading
        muted: true
    }

    Item {
        id: empty_slot
        objectName: "bell-empty"
        visible: list.inbox.load_state.ready && rows.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: childrenRect.width
        height: childrenRect.height
    }

    ListView {
        id: rows
        objectName: "bell-list"
        visible: list.inbox.load_state.ready && count > 0
        width: parent.width
        height: Math.min(contentHeight, 460 * list.s)
        clip: true
        spacing: 2 * list.s
        boundsBehavior: Flickable.StopAtBounds
        model: list.inbox.notifications
        reuseItems: true
        delegate: BellRow {
            width: ListView.view.width
            onPointer_entered: (notification_id) => list.inbox.mark_one_read(notification_id)
            onOpen_requested: (notification_id) => list.open_requested(notification_id)
        }
    }
}
