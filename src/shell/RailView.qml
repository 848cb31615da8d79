pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The rail: header, project switcher, the items of the current context, the bell slot and the
// account row with the theme and sign-out buttons. Labels fade with the rail's label opacity.
Rectangle {
    id: rail_view
    required property Shell shell
    readonly property real s: Kit.Theme.scale
    readonly property real label_opacity: shell.rail.label_opacity
    readonly property var project: shell.current_project

    objectName: "rail"
    color: Kit.Theme.colors["sidebar.background"]
    clip: true

    Rectangle {
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: 1
        color: Kit.Theme.colors["sidebar.border"]
    }

    Column {
        id: top_column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 * rail_view.s }
        spacing: 2 * rail_view.s

        MouseArea {
            objectName: "home"
            width: parent.width
            height: 60 * rail_view.s - 12 * rail_view.s
            cursorShape: Qt.PointingHandCursor
            onClicked: rail_view.shell.navigate_to(ShellRoute.Dashboard)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: (40 * rail_view.s - 26 * rail_view.s) / 2
                spacing: 10 * rail_view.s
                VuroLogo { size: 26 * rail_view.s; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "vuro"
                    font: Kit.Theme.fonts.title
                    color: Kit.Theme.colors.foreground
                    opacity: rail_view.label_opacity
                }
            }
        }

        MenuPopover {
            id: switcher
            menu_id: "project-switcher"
            visible: rail_view.project.slug !== undefined
            width: parent.width
            height: visible ? 40 * rail_view.s : 0
            builder: rail_view.shell.switcher_builder
            T.AbstractButton {
                objectName: "project-switcher"
                width: switcher.width
                height: 40 * rail_view.s
                hoverEnabled: true
                // (the popover opens on this trigger's clicked())
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                ProjectBadge {
                    id: switcher_badge
                    x: 8 * rail_view.s
                    anchors.verticalCenter: parent.verticalCenter
                    size: 24 * rail_view.s
                    name: rail_view.project.name ?? ""
                    color_text: rail_view.project.color ?? ""
                    avatar_url: rail_view.project.avatar_url ?? ""
                }
                Kit.Label {
                    anchors { left: switcher_badge.right; leftMargin: 10 * rail_view.s; right: chevrons.left; verticalCenter: parent.verticalCenter }
                    text: rail_view.project.name ?? ""
                    elide: Text.ElideRight
                    weight: Font.DemiBold
                    opacity: rail_view.label_opacity
                }
                Kit.Icon {
                    id: chevrons
                    name: "chevrons-up-down"
                    width: 14 * rail_view.s
                    height: width
                    anchors { right: parent.right; rightMargin: 8 * rail_view.s; verticalCenter: parent.verticalCenter }
                    color: Kit.Theme.colors["muted.foreground"]
                    opacity: rail_view.label_opacity
                }
            }
        }

        Repeater {
            model: rail_view.shell.nav_items
            delegate: NavRow {
                id: nav_row
                required property bool nav_active
                readonly property string label_key: "nav." + item_id
                width: top_column.width
                label: I18n.texts[nav_row.label_key]
                active: nav_active
                label_opacity: rail_view.label_opacity
                onClicked: rail_view.shell.open_nav(nav_row.item_id)
            }
        }
    }

    Column {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 * rail_view.s }
        spacing: 4 * rail_view.s

        Loader {
            id: bell_slot
            objectName: "bell-slot"
            width: parent.width
            Component.onCompleted: reload()
            // The bell's component takes `inbox` and the popover's `panel` (both required) and
            // may have row_height, icon_size and label_opacity.
            function reload() {
                if (String(rail_view.shell.bell_view).length > 0 && rail_view.shell.inbox !== null)
                    setSource(rail_view.shell.bell_view, { inbox: rail_view.shell.inbox, panel: bell_slot.bell_panel, row_height: 40, icon_size: 18 })
                else
                    setSource("")
            }
            Connections {
                target: rail_view.shell
                function onInbox_changed() { bell_slot.reload() }
            }
            // Made from its file, not declared here: the bell's popover makes the panel in its
            // own context, which a component bound to this file's context refuses.
            readonly property Component bell_panel: Qt.createComponent("BellPanel.qml")
            Binding {
                when: bell_slot.item !== null && ("label_opacity" in bell_slot.item)
                target: bell_slot.item
                property: "label_opacity"
                value: rail_view.label_opacity
            }
        }

        MouseArea {
            objectName: "account"
            width: parent.width
            height: 44 * rail_view.s
            cursorShape: Qt.PointingHandCursor
            onClicked: rail_view.shell.navigate_to(ShellRoute.Settings, "", 0)
            PersonAvatar {
                id: account_avatar
                x: 5 * rail_view.s
                anchors.verticalCenter: parent.verticalCenter
                avatar: rail_view.shell.account_avatar
                width: 30 * rail_view.s
                height: width
            }
            Kit.Label {
                anchors { left: account_avatar.right; leftMargin: 10 * rail_view.s; right: parent.right; verticalCenter: parent.verticalCenter }
                text: rail_view.shell.user_label
                style: Kit.Theme.fonts.small
                elide: Text.ElideRight
                opacity: rail_view.label_opacity
            }
        }

        Row {
            visible: rail_view.label_opacity > 0.01
            opacity: rail_view.label_opacity
            spacing: 4 * rail_view.s
            RailButton {
                objectName: "theme"
                icon: Kit.Theme.dark ? "sun" : "moon"
                tip: I18n.texts["nav.theme"]
                onClicked: rail_view.shell.toggle_theme()
            }
            RailButton {
                objectName: "sign-out"
                icon: "log-out"
                tip: I18n.texts["nav.sign_out"]
                onClicked: rail_view.shell.sign_out()
            }
        }
    }
}
