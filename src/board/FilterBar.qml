pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The head of the board page: the project's name, the view menu, then the search box, the
// Filters button and the active filters' chips (the relatives header in their place while the
// relatives focus is on) taking the width that is left, and at the right the people present.
Item {
    id: bar
    required property BoardView view
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property RelativesFocus relatives: view.relatives as RelativesFocus
    readonly property bool focus_on: relatives.active
    readonly property PresenceStrip strip: PresenceStrip { view: bar.view }
    readonly property ViewMenu view_menu: ViewMenu { view: bar.view }

    objectName: "filter-bar"
    implicitHeight: items.height + 1.75 * rem

    Row {
        id: items
        x: 1.25 * bar.rem
        y: bar.rem
        height: Math.max(title.implicitHeight, content.height, 34 * bar.s)
        spacing: bar.rem

        Text {
            id: title
            objectName: "board-title"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: bar.strip.title
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.board_title
            elide: Text.ElideRight
        }

        MenuPopover {
            id: view_menu_popover
            anchors.verticalCenter: parent.verticalCenter
            menu_id: "board-view-menu"
            builder: bar.view_menu.builder()
            // The trigger: a ghost button with the current mode's icon and name.
            Rectangle {
                id: trigger
                objectName: "board-view-menu"
                signal clicked()
                implicitWidth: trigger_row.implicitWidth + 24 * bar.s
                implicitHeight: 32 * bar.s
                radius: 8 * bar.s
                color: trigger_area.containsMouse ? Kit.Theme.colors["accent.background"] : "transparent"
                Row {
                    id: trigger_row
                    anchors.centerIn: parent
                    spacing: 6 * bar.s
                    Kit.Icon {
                        objectName: "board-view-menu-icon"
                        anchors.verticalCenter: parent.verticalCenter
                        name: bar.view_menu.icon
                        width: 16 * bar.s
                        height: width
                        color: Kit.Theme.colors.foreground
                    }
                    Text {
                        objectName: "board-view-menu-label"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: I18n.texts[bar.view_menu.label_key] ?? ""
                        color: Kit.Theme.colors.foreground
                        font: Kit.Theme.fonts.button
                    }
                }
                MouseArea {
                    id: trigger_area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: trigger.clicked()
                }
            }
        }

        // What is left of the width, down to none.
        Item {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, bar.width - 2.5 * bar.rem - title.width - view_menu_popover.width
                                - strip_row.width - 3 * bar.rem)
            height: Math.max(filters_row.implicitHeight, relatives_header.implicitHeight)
            clip: true

            Row {
                id: filters_row
                visible: !bar.focus_on
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.5 * bar.rem
                Kit.TextInput {
                    id: search_box
                    objectName: "board-search"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 240 * bar.s
                    height: 32 * bar.s
                    font: Kit.Theme.fonts.caption
                    prefix_icon: "search"
                    prefix_size: 15 * bar.s
                    placeholder: I18n.texts["board.search"]
                    onTextChanged: (bar.view.filters as FiltersModel).search = text
                    // The filters' reset empties the box too.
                    Connections {
                        target: bar.view.filters
                        function onChanged() {
                            if ((bar.view.filters as FiltersModel).search === "") search_box.text = ""
                        }
                    }
                }
                FilterPopover {
                    id: filters_button
                    anchors.verticalCenter: parent.verticalCenter
                    filters: bar.view.filters as FiltersModel
                }
                FilterChips {
                    visible: (bar.view.filters as FiltersModel).activeCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, content.width - search_box.width
                                                            - filters_button.width - bar.rem))
                    filters: bar.view.filters as FiltersModel
                }
            }

            // The relatives focus names itself in place of the search.
            Row {
                id: relatives_header
                objectName: "relatives-header"
                visible: bar.focus_on
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.75 * bar.rem
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header_row.implicitWidth + bar.rem
                    height: 34 * bar.s
                    radius: height / 2
                    color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.16)
                    Row {
                        id: header_row
                        x: 0.75 * bar.rem
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.5 * bar.rem
                        Kit.Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16 * bar.s
                            height: width
                            name: bar.relatives.parent ? "corner-left-up" : "list-tree"
                            color: Kit.Theme.colors["primary.background"]
                        }
                        Text {
                            objectName: "relatives-title"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            // Read again whenever the focus changes.
                            text: bar.relatives.active ? bar.view.relatives_header_text : ""
                            font: Kit.Theme.fonts.caption_strong
                            color: Kit.Theme.colors["primary.background"]
                        }
                        Kit.Button {
                            objectName: "relatives-close"
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "x"
                            text: I18n.texts["board.relatives_close"]
                            onClicked: bar.relatives.clear()
                        }
                    }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.375 * bar.rem
                    Kit.KeyHint { anchors.verticalCenter: parent.verticalCenter; keys: ["Esc"] }
                    Kit.Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["board.relatives_esc"]
                        muted: true
                        style: Kit.Theme.fonts.meta
                    }
                }
            }
        }

        // The people present: at most six, then "+" and the number of the others.
        Row {
            id: strip_row
            objectName: "board-presence"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4 * bar.s
            Repeater {
                model: bar.strip.items
                delegate: PresenceItem {
                    y: (strip_row.height - height) / 2
                    strip: bar.strip
                    strip_background: Kit.Theme.colors.background
                }
            }
            Text {
                objectName: "presence-more"
                visible: bar.strip.others > 0
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "+" + bar.strip.others
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.meta_bold
            }
        }
    }
}
