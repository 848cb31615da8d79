import QtQuick
import Vuro.Kit as Kit

// The frame of a page in the shell: a title row with an optional action on its right, the body
// (at most `max_width` wide, centred, scrolling), an optional aside column (360 wide, its own
// scroll) and an optional overlay over everything (the task panel's host).
//
//   PageFrame {
//       title: I18n.texts["dashboard.title"]
//       action: Component { Kit.Button { ... } }
//       body: Component { Column { ... } }
//       aside: Component { ... }
//   }
Item {
    id: frame
    property string title
    property Component action: null
    property Component body: null
    property Component aside: null
    property Component overlay: null
    property real max_width: 1100
    readonly property real s: Kit.Theme.scale
    readonly property real aside_width: frame.aside ? 360 * s : 0
    readonly property Item action_item: action_loader.item as Item
    readonly property Item body_item: body_loader.item as Item
    readonly property Item aside_item: aside_loader.item as Item
    readonly property Item overlay_item: overlay_loader.item as Item
    // The part of the body in sight, in the body's own coordinates: long bodies leave what lies
    // outside undrawn.
    readonly property real body_view_top: body_scroll.content_y - column.y - body_loader.y
    readonly property real body_view_bottom: body_view_top + body_scroll.height

    objectName: "page-frame"

    Item {
        id: main_column
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: aside_box.left }

        Kit.ScrollArea {
            id: body_scroll
            objectName: "page-body-scroll"
            anchors.fill: parent
            Item {
                width: body_scroll.width
                height: column.implicitHeight + 2 * 24 * frame.s
                Column {
                    id: column
                    y: 24 * frame.s
                    x: Math.max(24 * frame.s, (parent.width - width) / 2)
                    width: Math.min(frame.max_width * frame.s, parent.width - 48 * frame.s)
                    spacing: 16 * frame.s
                    Item {
                        objectName: "page-title-row"
                        width: parent.width
                        height: Math.max(title_label.implicitHeight, action_loader.implicitHeight)
                        visible: frame.title.length > 0 || frame.action !== null
                        Kit.Label {
                            id: title_label
                            objectName: "page-title"
                            anchors.verticalCenter: parent.verticalCenter
                            text: frame.title
                            style: Kit.Theme.fonts.title
                            elide: Text.ElideRight
                            width: parent.width - action_loader.width - 16 * frame.s
                        }
                        Loader {
                            id: action_loader
                            objectName: "page-action"
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            sourceComponent: frame.action
                        }
                    }
                    Loader {
                        id: body_loader
                        objectName: "page-body"
                        width: parent.width
                        sourceComponent: frame.body
                    }
                }
            }
        }
    }

    Rectangle {
        id: aside_box
        objectName: "page-aside"
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: frame.aside_width
        visible: frame.aside !== null
        color: Kit.Theme.colors["sidebar.background"]
        Rectangle {
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: 1
            color: Kit.Theme.colors.border
        }
        Loader {
            id: aside_loader
            anchors.fill: parent
            anchors.leftMargin: 1
            sourceComponent: frame.aside
        }
    }

    Loader {
        id: overlay_loader
        objectName: "page-overlay"
        anchors.fill: parent
        sourceComponent: frame.overlay
        z: 10
    }
}
