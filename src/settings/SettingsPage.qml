pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The settings page: the title, the sidebar of sections and the current section beside it,
// in a column at most 1040 wide, scrolled as a whole.
Item {
    id: page_view
    required property SettingsView page
    objectName: "settings-page"
    readonly property real rem: Kit.Theme.text_size
    readonly property real s: Kit.Theme.scale

    // The section's QML with the section's entity; made again whenever the entity changes.
    function load_section() {
        content.source = ""
        if (page_view.page.content)
            content.setSource(page_view.page.content_view, { section: page_view.page.content })
    }
    Component.onCompleted: load_section()
    Connections {
        target: page_view.page
        function onContent_changed() { page_view.load_section() }
    }

    Kit.ScrollArea {
        id: scroll
        objectName: "settings-scroll"
        anchors.fill: parent
        Item {
            width: scroll.width
            height: column.height + 1.75 * page_view.rem + 3 * page_view.rem

            Column {
                id: column
                y: 1.75 * page_view.rem
                width: Math.min(parent.width - 4.5 * page_view.rem, 1040 * page_view.s - 4.5 * page_view.rem)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 1.5 * page_view.rem

                Kit.Label {
                    objectName: "settings-title"
                    width: parent.width
                    text: I18n.texts["settings.title"]
                    style: Kit.Theme.fonts.headline
                    font.family: Kit.Theme.fonts.page_title.family
                }

                Row {
                    width: parent.width
                    spacing: 2 * page_view.rem

                    Column {
                        id: sidebar
                        objectName: "settings-sidebar"
                        width: 240 * page_view.s
                        spacing: 0.125 * page_view.rem
                        Repeater {
                            model: page_view.page.sidebar
                            Item {
                                id: line
                                required property string row_id
                                required property bool group
                                required property string label
                                required property bool translated
                                required property string icon
                                required property int section
                                required property bool current
                                readonly property string text: translated ? I18n.texts[label] : label
                                width: sidebar.width
                                height: group ? group_label.implicitHeight : entry_box.height

                                Kit.Label {
                                    id: group_label
                                    objectName: line.group ? line.row_id : ""
                                    visible: line.group
                                    width: parent.width
                                    text: line.text
                                    style: Kit.Theme.fonts.overline
                                    muted: true
                                    topPadding: page_view.rem
                                    bottomPadding: 0.25 * page_view.rem
                                    leftPadding: 0.75 * page_view.rem
                                    rightPadding: 0.75 * page_view.rem
                                }
                                Rectangle {
                                    id: entry_box
                                    objectName: line.group ? "" : line.row_id
                                    // What the entry says, for whoever finds it by its name.
                                    readonly property string text: line.text
                                    visible: !line.group
                                    width: parent.width
                                    height: 36 * page_view.s
                                    radius: 10 * page_view.s
                                    color: line.current ? Kit.Theme.colors["sidebar.accent.background"]
                                         : hover.containsMouse ? Kit.Theme.colors["list.hover.background"] : "transparent"
                                    readonly property color ink: line.current ? Kit.Theme.colors["sidebar.accent.foreground"]
                                                                              : Kit.Theme.colors.foreground
                                    Row {
                                        anchors.verticalCenter: parent.verticalCenter
                                        x: 0.75 * page_view.rem
                                        width: parent.width - 1.5 * page_view.rem
                                        spacing: 0.75 * page_view.rem
                                        Kit.Icon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 17 * page_view.s
                                            height: 17 * page_view.s
                                            name: line.icon
                                            color: entry_box.ink
                                        }
                                        Kit.Label {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: parent.width - 17 * page_view.s - 0.75 * page_view.rem
                                            text: line.text
                                            style: Kit.Theme.fonts.small
                                            weight: line.current ? Font.DemiBold : Kit.Theme.fonts.small.weight
                                            color: entry_box.ink
                                            wrapMode: Text.NoWrap
                                            elide: Text.ElideRight
                                        }
                                    }
                                    MouseArea {
                                        id: hover
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: page_view.page.open(line.section)
                                    }
                                }
                            }
                        }
                    }

                    Loader {
                        id: content
                        objectName: "settings-content"
                        width: Math.max(0, parent.width - sidebar.width - 2 * page_view.rem)
                    }
                }
            }
        }
    }
}
