pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card

// What the filters popover shows: the reset, the quick filters, the due filter, the people and
// the attributes. Every control changes the board's filters at once.
PopoverPanel {
    id: panel
    // The board's filters; null until the popover hands them over.
    property FiltersModel filters: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    Column {
        objectName: "board-filters-content"
        width: 340 * panel.s
        spacing: panel.rem

        Item {
            width: parent.width
            height: reset.height
            Kit.Label {
                anchors.verticalCenter: parent.verticalCenter
                style: Kit.Theme.fonts.section_title
                text: I18n.texts["board.filters"]
            }
            Kit.Button {
                id: reset
                objectName: "filters-reset"
                anchors.right: parent.right
                height: 28 * panel.s
                radius: height / 2
                enabled: panel.filters.resetCount > 0
                text: I18n.fill(I18n.texts["board.filters_reset"], { count: panel.filters.resetCount })
                onClicked: panel.filters.reset()
            }
        }

        FilterSection {
            title: I18n.texts["board.quick_title"]
            Flow {
                width: parent.width
                spacing: 0.375 * panel.rem
                Repeater {
                    model: panel.filters.quick_options
                    delegate: OptionChip {
                        prefix: "quick-"
                        onPicked: (code) => panel.filters.toggle_quick(code)
                    }
                }
            }
        }

        FilterSection {
            title: I18n.texts["board.due_title"]
            Flow {
                width: parent.width
                spacing: 0.375 * panel.rem
                Repeater {
                    model: panel.filters.due_options
                    delegate: OptionChip {
                        prefix: "due-"
                        onPicked: (code) => panel.filters.set_due(code)
                    }
                }
            }
        }

        FilterSection {
            visible: panel.filters.people.count > 0
            title: I18n.texts["board.assignee"]
            Flickable {
                objectName: "filters-people"
                width: parent.width
                height: Math.min(people.implicitHeight, 220 * panel.s)
                contentHeight: people.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: people
                    width: parent.width
                    Repeater {
                        model: panel.filters.people
                        delegate: Rectangle {
                            id: person
                            required property string user_id
                            required property string label
                            required property person_avatar avatar
                            required property bool selected
                            readonly property color primary: Kit.Theme.colors["primary.background"]
                            objectName: "filter-person-" + user_id
                            width: people.width
                            height: person_row.implicitHeight + 10 * panel.s
                            radius: 8 * panel.s
                            color: person_hover.hovered ? Kit.Theme.colors["accent.background"] : "transparent"
                            Row {
                                id: person_row
                                x: 0.25 * panel.rem
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0.5 * panel.rem
                                // The check box: filled with the check while selected,
                                // only outlined otherwise.
                                Rectangle {
                                    objectName: person.objectName + "-box"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 16 * panel.s
                                    height: width
                                    radius: 4 * panel.s
                                    color: person.selected ? person.primary : "transparent"
                                    border.width: 1
                                    border.color: person.selected ? person.primary : Kit.Theme.colors["input.border"]
                                    Kit.Icon {
                                        objectName: person.objectName + "-check"
                                        visible: person.selected
                                        anchors.centerIn: parent
                                        name: "check"
                                        width: 11 * panel.s
                                        height: width
                                        color: Kit.Theme.colors["primary.foreground"]
                                    }
                                }
                                PersonAvatar {
                                    objectName: person.objectName + "-avatar"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 22 * panel.s
                                    height: width
                                    avatar: person.avatar
                                }
                                Text {
                                    objectName: person.objectName + "-label"
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: person.label
                                    color: Kit.Theme.colors.foreground
                                    font: Kit.Theme.fonts.caption
                                }
                            }
                            HoverHandler {
                                id: person_hover
                                cursorShape: Qt.PointingHandCursor
                            }
                            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: panel.filters.toggle_person(person.user_id) }
                        }
                    }
                }
            }
        }

        FilterSection {
            visible: panel.filters.attributes.count > 0
            title: I18n.texts["board.attributes"]
            Flow {
                width: parent.width
                spacing: 0.375 * panel.rem
                Repeater {
                    model: panel.filters.attributes
                    delegate: Rectangle {
                        id: attribute
                        required property string type_id
                        required property string name
                        required property string type_color
                        required property string text_color
                        required property bool selected
                        readonly property var fill: Swatches.parse(type_color)
                        readonly property var ink: Swatches.parse(text_color)
                        // The chip sits 2 px (scaled) inside the frame's 2 px border.
                        readonly property real inset: border.width + 2 * panel.s
                        objectName: "filter-attribute-" + type_id
                        // The frame keeps its place and size unselected: its border
                        // is only transparent then.
                        implicitWidth: chip.width + 2 * inset
                        implicitHeight: chip.height + 2 * inset
                        radius: 8 * panel.s
                        color: "transparent"
                        border.width: 2
                        border.color: selected ? Kit.Theme.colors["primary.background"] : "transparent"
                        // The attribute's chip: 8 px at the sides, 2 above and below.
                        Rectangle {
                            id: chip
                            objectName: attribute.objectName + "-chip"
                            x: attribute.inset
                            y: attribute.inset
                            width: name_text.implicitWidth + 16 * panel.s
                            height: name_text.implicitHeight + 4 * panel.s
                            radius: 6 * panel.s
                            color: attribute.fill ?? Kit.Theme.colors["secondary.background"]
                            Text {
                                id: name_text
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: attribute.name
                                color: attribute.ink ?? Kit.Theme.colors["secondary.foreground"]
                                font: Kit.Theme.fonts.meta_strong
                            }
                        }
                        HoverHandler {
                            id: attribute_hover
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: panel.filters.toggle_attribute(attribute.type_id) }
                    }
                }
            }
        }
    }

    // A quick or due chip, a row of the filters' chip models.
    component OptionChip: FilterChip {
        id: option
        required property int code
        required property string name
        required label
        required property bool selected
        property string prefix
        signal picked(int code)
        objectName: prefix + name
        active: selected
        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: option.picked(option.code) }
    }

    component FilterSection: Column {
        id: section
        property string title
        default property alias controls: controls_column.data
        width: parent ? parent.width : 0
        spacing: 0.5 * panel.rem
        Kit.Label {
            style: Kit.Theme.fonts.meta_strong
            muted: true
            text: section.title
        }
        Column {
            id: controls_column
            width: parent.width
        }
    }
}
