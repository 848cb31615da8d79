import QtQuick
import Vuro.Kit as Kit

// The frame of a page in the shell: a title row with an optional action on its right, the body
// (in a centred, scrolling column), an optional aside column (360 wide, its own scroll) and an
// optional overlay over everything (the task panel's host).
//
// The column is at most `max_width` (× scale) wide and keeps `margin_x` from the sides of the
// page; inside it the title row and the body keep `padding_x` from its sides, and the column
// keeps `padding_y` above and below them. By default the margin is 24 (× scale) and there is
// no padding: the body is at most `max_width` wide with 24 beside it.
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
    property real margin_x: 24 * s
    property real padding_x: 0
    property real padding_y: 24 * s
    property real spacing: 16 * s
    property font title_style: Kit.Theme.fonts.title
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
                id: page_column
                objectName: "page-column"
                // The column with its padding, centred.
                readonly property real box_width: Math.max(0, Math.min(frame.max_width * frame.s, body_scroll.width - 2 * frame.margin_x))
                x: Math.max(frame.margin_x, (body_scroll.width - box_width) / 2)
                width: box_width
                height: column.implicitHeight + 2 * frame.padding_y
                Column {
                    id: column
                    x: frame.padding_x
                    y: frame.padding_y
                    width: Math.max(0, parent.width - 2 * frame.padding_x)
                    spacing: frame.spacing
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
                            style: frame.title_style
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
