// qmllint disable unqualified
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board
import Vuro.Card

// The Filters button of the filter bar and its popover "board-filters-popover": the reset, the
// quick filters, the due filter, the people and the attributes. Every control changes the
// board's filters at once; the popover keeps nothing, so reopening it shows the filters as
// they are.
Kit.Popover {
    id: popover
    required property FiltersModel filters
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    popover_id: "board-filters-popover"
    framed: false
    content: Component {
        PopoverPanel {
            Column {
                objectName: "board-filters-content"
                width: 340 * popover.s
                spacing: popover.rem

                Item {
                    width: parent.width
                    height: reset.height
                    Kit.Label {
                        anchors.verticalCenter: parent.verticalCenter
                        font.weight: Font.DemiBold
                        text: I18n.texts["board.filters"]
                    }
                    Kit.Button {
                        id: reset
                        objectName: "filters-reset"
                        anchors.right: parent.right
                        height: 28 * popover.s
                        radius: height / 2
                        enabled: popover.filters.resetCount > 0
                        text: I18n.fill(I18n.texts["board.filters_reset"], { count: popover.filters.resetCount })
                        onClicked: popover.filters.reset()
                    }
                }

                FilterSection {
                    title: I18n.texts["board.quick_title"]
                    Flow {
                        width: parent.width
                        spacing: 0.375 * popover.rem
                        Repeater {
                            model: popover.filters.quick_options
                            delegate: OptionChip {
                                prefix: "quick-"
                                onPicked: (code) => popover.filters.toggle_quick(code)
                            }
                        }
                    }
                }

                FilterSection {
                    title: I18n.texts["board.due_title"]
                    Flow {
                        width: parent.width
                        spacing: 0.375 * popover.rem
                        Repeater {
                            model: popover.filters.due_options
                            delegate: OptionChip {
                                prefix: "due-"
                                onPicked: (code) => popover.filters.set_due(code)
                            }
                        }
                    }
                }

                FilterSection {
                    visible: popover.filters.people.count > 0
                    title: I18n.texts["board.assignee"]
                    Flickable {
                        objectName: "filters-people"
                        width: parent.width
                        height: Math.min(people.implicitHeight, 220 * popover.s)
                        contentHeight: people.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        Column {
                            id: people
                            width: parent.width
                            Repeater {
                                model: popover.filters.people
                                delegate: Rectangle {
                                    id: person
                                    required property string user_id
                                    required property string label
                                    required property person_avatar avatar
                                    required property bool selected
                                    readonly property color primary: Kit.Theme.colors["primary.background"]
                                    objectName: "filter-person-" + user_id
                                    width: people.width
                                    height: person_row.implicitHeight + 10 * popover.s
                                    radius: 8 * popover.s
                                    color: person_hover.hovered ? Kit.Theme.colors["accent.background"] : "transparent"
                                    Row {
                                        id: person_row
                                        x: 0.25 * popover.rem
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 0.5 * popover.rem
                                        // The check box: filled with the check while selected,
                                        // only outlined otherwise.
                                        Rectangle {
                                            objectName: person.objectName + "-box"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 16 * popover.s
                                            height: width
                                            radius: 4 * popover.s
                                            color: person.selected ? person.primary : "transparent"
                                            border.width: 1
                                            border.color: person.selected ? person.primary : Kit.Theme.colors["input.border"]
                                            Kit.Icon {
                                                objectName: person.objectName + "-check"
                                                visible: person.selected
                                                anchors.centerIn: parent
                                                name: "check"
                                                width: 11 * popover.s
                                                height: width
                                                color: Kit.Theme.colors["primary.foreground"]
                                            }
                                        }
                                        PersonAvatar {
                                            objectName: person.objectName + "-avatar"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 22 * popover.s
                                            height: width
                                            avatar: person.avatar
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            textFormat: Text.PlainText
                                            text: person.label
                                            color: Kit.Theme.colors.foreground
                                            font.family: Kit.Theme.font_family
                                            font.pixelSize: 13 * popover.s
                                        }
                                    }
                                    HoverHandler {
                                        id: person_hover
                                        cursorShape: Qt.PointingHandCursor
                                    }
                                    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: popover.filters.toggle_person(person.user_id) }
                                }
                            }
                        }
                    }
                }

                FilterSection {
                    visible: popover.filters.attributes.count > 0
                    title: I18n.texts["board.attributes"]
                    Flow {
                        width: parent.width
                        spacing: 0.375 * popover.rem
                        Repeater {
                            model: popover.filters.attributes
                            delegate: Rectangle {
                                id: attribute
                                required property string type_id
                                required property string name
                                required property string type_color
                                required property string text_color
                                required property bool selected
                                readonly property var fill: Swatches.parse(type_color)
                                readonly property var ink: Swatches.parse(text_color)
                                objectName: "filter-attribute-" + type_id
                                // The frame keeps its place and size unselected: its border
                                // is only transparent then.
                                implicitWidth: chip.width + 8
                                implicitHeight: chip.height + 8
                                radius: 8 * popover.s
                                color: "transparent"
                                border.width: 2
                                border.color: selected ? Kit.Theme.colors["primary.background"] : "transparent"
                                Rectangle {
                                    id: chip
                                    objectName: attribute.objectName + "-chip"
                                    x: 4
                                    y: 4
                                    width: name_text.implicitWidth + 14 * popover.s
                                    height: 22 * popover.s
                                    radius: 6 * popover.s
                                    color: attribute.fill ?? Kit.Theme.colors["secondary.background"]
                                    Text {
                                        id: name_text
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: attribute.name
                                        color: attribute.ink ?? Kit.Theme.colors["secondary.foreground"]
                                        font.family: Kit.Theme.font_family
                                        font.pixelSize: 12 * popover.s
                                        font.weight: Font.DemiBold
                                    }
                                }
                                HoverHandler {
                                    id: attribute_hover
                                    cursorShape: Qt.PointingHandCursor
                                }
                                TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: popover.filters.toggle_attribute(attribute.type_id) }
                            }
                        }
                    }
                }
            }
        }
    }

    // The button: "Filters", then " · " and the active count once filters are on.
    Kit.Button {
        objectName: "board-filters"
        height: 32 * popover.s
        radius: height / 2
        emphasised: popover.filters.activeCount > 0
        text: popover.filters.buttonLabel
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
        spacing: 0.5 * popover.rem
        Kit.Label {
            font.pixelSize: 12 * popover.s
            font.weight: Font.DemiBold
            muted: true
            text: section.title
        }
        Column {
            id: controls_column
            width: parent.width
        }
    }
}
