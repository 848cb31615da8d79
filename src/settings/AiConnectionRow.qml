pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// One AI connection: the key icon, the title with its key hint or address, when it was checked
// and how many agents use it, the status pill, and the menu button "ai-menu-{id}" (check again,
// delete; the menu itself is made at the first click).
Rectangle {
    id: row
    required property string connection_id
    required property string title
    required property string detail
    required property string second_line
    required property string status
    required property int tone
    // The card's last row rounds its bottom corners with the card's.
    property bool last: false
    property real corner: 0
    signal menu_requested(var menu, string connection_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color tone_color: tone === 1 ? Appearance.green
                                        : tone === 2 ? Kit.Theme.colors["danger.background"]
                                        : tone === 3 ? Appearance.orange
                                        : Kit.Theme.colors["muted.foreground"]
    readonly property color hover_fill: Kit.Theme.colors["list.hover.background"]

    objectName: "ai-row-" + connection_id
    implicitHeight: Math.max(40 * s, texts.implicitHeight, pill.height) + 1.5 * rem
    color: "transparent"

    Rectangle {
        anchors.fill: parent
        radius: row.last ? row.corner : 0
        color: Kit.Theme.with_opacity(row.hover_fill, 0.5)
        Rectangle {
            visible: row.last
            width: parent.width
            height: parent.height / 2
            color: parent.color
        }
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }
    Item {
        id: icon_column
        x: 1.25 * row.rem
        width: 40 * row.s
        height: parent.height
        Kit.Icon {
            anchors.centerIn: parent
            width: 18 * row.s
            height: 18 * row.s
            name: "key-round"
            color: Kit.Theme.colors["muted.foreground"]
        }
    }
    Column {
        id: texts
        anchors.left: icon_column.right
        anchors.leftMargin: row.rem
        anchors.right: pill.left
        anchors.rightMargin: row.rem
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.25 * row.rem
        Row {
            width: parent.width
            spacing: 0.5 * row.rem
            Kit.Label {
                id: title_label
                objectName: "ai-row-title-" + row.connection_id
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width)
                text: row.title
                style: Kit.Theme.fonts.label
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            Kit.Label {
                objectName: "ai-row-detail-" + row.connection_id
                visible: row.detail.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, parent.width - title_label.width - parent.spacing))
                text: row.detail
                style: Kit.Theme.fonts.mono_meta
                muted: true
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
        Kit.Label {
            objectName: "ai-row-meta-" + row.connection_id
            width: parent.width
            text: row.second_line
            style: Kit.Theme.fonts.meta
            muted: true
        }
    }
    Rectangle {
        id: pill
        objectName: "ai-status-" + row.connection_id
        anchors.right: menu.left
        anchors.rightMargin: row.rem
        anchors.verticalCenter: parent.verticalCenter
        height: 24 * row.s
        width: pill_text.implicitWidth + row.rem
        radius: 6 * row.s
        color: Kit.Theme.with_opacity(row.tone_color, 0.14)
        Kit.Label {
            id: pill_text
            objectName: "ai-status-text-" + row.connection_id
            anchors.centerIn: parent
            text: row.status
            color: row.tone_color
            style: Kit.Theme.fonts.tiny
            wrapMode: Text.NoWrap
        }
    }
    // The menu is made at its first opening: a page of many rows starts with a plain button.
    Item {
        id: menu
        property MenuPopover popover: null
        anchors.right: parent.right
        anchors.rightMargin: 0.75 * row.rem
        anchors.verticalCenter: parent.verticalCenter
        width: menu_button.implicitWidth
        height: menu_button.implicitHeight
        Kit.SmallButton {
            id: menu_button
            // Hands its name to the menu's own button once that menu is made.
            objectName: menu.popover === null ? "ai-menu-" + row.connection_id : ""
            visible: menu.popover === null
            icon: "ellipsis-vertical"
            onClicked: {
                menu.popover = menu_component.createObject(menu) as MenuPopover
                menu.popover.show()
            }
        }
    }
    Component {
        id: menu_component
        MenuPopover {
            objectName: "ai-menu-popover-" + row.connection_id
            menu_id: objectName
            onBuild: (built) => row.menu_requested(built, row.connection_id)
            Kit.SmallButton {
                objectName: "ai-menu-" + row.connection_id
                icon: "ellipsis-vertical"
            }
        }
    }
}
