import QtQuick
import Vuro.Kit

// One entry of a popup menu: an action (icon or custom item, label, hint, check mark), a section
// label or a separator. Sizes come from the model; the pointer highlights and activates actions.
Item {
    id: row
    required property int index
    required property int kind
    required property string label
    required property string icon
    required property string hint
    required property bool danger
    required property bool checked
    required property bool is_enabled
    required property bool current
    required property url custom_view
    required property var custom_properties
    property PopupMenuModel menu

    readonly property bool is_action: kind === PopupMenuModel.Action
    readonly property bool is_custom: is_action && String(custom_view).length > 0
    readonly property color label_color: danger ? Theme.colors["danger.background"] : Theme.colors["popover.foreground"]
    readonly property color icon_color: danger ? Theme.colors["danger.background"] : Theme.colors["muted.foreground"]
    // The width the row needs; the menu makes every row as wide as the widest.
    readonly property real natural_width: kind === PopupMenuModel.Separator ? 0
        : 2 * menu.row_padding + parts.implicitWidth
          + (check.visible ? menu.row_gap + check.width : 0)

    objectName: "menu-row-" + index
    implicitWidth: natural_width
    implicitHeight: kind === PopupMenuModel.Action ? menu.row_height
                  : kind === PopupMenuModel.Label ? menu.label_row_height
                  : 2 * menu.separator_space + 1

    Rectangle {
        objectName: "menu-row-highlight-" + row.index
        anchors.fill: parent
        visible: row.is_action && row.current
        radius: Theme.radius * 0.6
        color: Theme.colors["accent.background"]
    }

    Row {
        id: parts
        visible: row.kind !== PopupMenuModel.Separator
        x: row.menu.row_padding
        anchors.verticalCenter: parent.verticalCenter
        spacing: row.menu.row_gap
        opacity: row.is_action && !row.is_enabled ? 0.5 : 1

        MenuIcon {
            objectName: "menu-row-icon-" + row.index
            visible: row.is_action && !row.is_custom && row.icon.length > 0
            name: row.icon
            color: row.icon_color
            size: row.menu.icon_size
            anchors.verticalCenter: parent.verticalCenter
        }
        // A custom row's own item (made once: a row's fields do not change).
        Loader {
            objectName: "menu-row-custom-" + row.index
            active: row.is_custom
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            Component.onCompleted: if (active) setSource(row.custom_view, row.custom_properties)
        }
        Label {
            objectName: "menu-row-label-" + row.index
            text: row.label
            wrapMode: Text.NoWrap
            font.pixelSize: row.is_action ? row.menu.label_size : row.menu.hint_size
            font.weight: row.is_action ? Font.Normal : Font.Medium
            color: row.is_action ? row.label_color : Theme.colors["muted.foreground"]
            anchors.verticalCenter: parent.verticalCenter
        }
        Loader {
            readonly property bool wanted: row.is_action && row.hint.length > 0
            visible: item !== null
            anchors.verticalCenter: parent.verticalCenter
            function load() {
                if (wanted) setSource(Qt.resolvedUrl("PopupMenuHint.qml"), { row: row })
                else source = ""
            }
            onWantedChanged: load()
            Component.onCompleted: load()
        }
    }

    MenuIcon {
        id: check
        objectName: "menu-row-check-" + row.index
        visible: row.is_action && row.checked
        name: "check"
        color: row.label_color
        size: row.menu.icon_size
        anchors { right: parent.right; rightMargin: row.menu.row_padding; verticalCenter: parent.verticalCenter }
    }

    Rectangle {
        visible: row.kind === PopupMenuModel.Separator
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        height: 1
        color: Theme.colors.border
    }

    MouseArea {
        anchors.fill: parent
        enabled: row.is_action
        hoverEnabled: true
        cursorShape: row.is_enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onEntered: row.menu.hover(row.index)
        onPositionChanged: row.menu.hover(row.index)
        onClicked: row.menu.activate(row.index)
    }
}
