pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// What the board draws over one column's cards: the relatives focus marks (outline, the focused
// task's label; cards outside the family are drawn faint by their slots), the avatars of the people in a task, and
// the rows that count the relatives out of the list's sight. Made inside the column element; the
// card marks live in the card list's content, so they scroll and clip with the cards.
Item {
    id: marks
    required property BoardView view
    required property string column_id
    readonly property ColumnCards cards: view.column_cards(column_id)
    readonly property real s: Kit.Theme.scale
    readonly property color tint: Kit.Theme.colors["primary.background"]
    // The column's card list.
    readonly property Flickable list: {
        const owner = marks.parent
        if (!owner) return null
        for (let i = 0; i < owner.children.length; ++i) {
            if (owner.children[i].objectName === "cards-" + marks.column_id) return owner.children[i] as Flickable
        }
        return null
    }

    anchors.fill: parent
    z: 5

    Item {
        parent: marks.list ? marks.list.contentItem : marks
        width: marks.list ? marks.list.width : 0
        z: 10
        Repeater {
            model: marks.cards.marks
            delegate: Item {
                id: mark
                required property string task_id
                required property int mark
                required property real slot_y
                required property real slot_height
                required property var people  // board::PersonDots
                required property string people_id
                required property string people_tip
                objectName: "mark-" + task_id
                // Outside the family the marks are as faint as the card (the slot's 0.38).
                opacity: mark === CardMark.Outside ? 0.38 : 1
                y: slot_y
                width: parent ? parent.width : 0
                height: slot_height

                Rectangle {
                    objectName: "mark-outline-" + mark.task_id
                    visible: mark.mark === CardMark.Relative || mark.mark === CardMark.SourceParent
                             || mark.mark === CardMark.SourceChild
                    anchors.fill: parent
                    radius: 14 * marks.s
                    border.width: 2
                    border.color: mark.mark === CardMark.Relative ? marks.tint : Kit.Theme.with_opacity(marks.tint, 0.55)
                    color: mark.mark === CardMark.Relative ? Kit.Theme.with_opacity(marks.tint, 0.08) : "transparent"
                }
                Rectangle {
                    objectName: "mark-label-" + mark.task_id
                    visible: mark.mark === CardMark.SourceParent || mark.mark === CardMark.SourceChild
                    y: -8 * marks.s
                    anchors.right: parent.right
                    anchors.rightMargin: 12 * marks.s
                    width: label.implicitWidth + 14 * marks.s
                    height: label.implicitHeight + 2 * marks.s
                    radius: height / 2
                    color: marks.tint
                    Text {
                        id: label
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: mark.mark === CardMark.SourceParent ? I18n.texts["board.relatives_source_parent"]
                                              : I18n.texts["board.relatives_source_child"]
                        font: Kit.Theme.fonts.overline
                        color: Kit.Theme.colors["primary.foreground"]
                    }
                }
                // Who is in the task: five dots at most, on the card's upper edge.
                Row {
                    id: avatars
                    objectName: mark.people_id
                    visible: mark.people_id.length > 0
                    y: -5 * marks.s
                    anchors.right: parent.right
                    anchors.rightMargin: 10 * marks.s
                    spacing: -4
                    PeopleDots {
                        id: dots
                        dots: mark.people
                    }
                    Repeater {
                        model: dots.rows
                        delegate: Rectangle {
                            id: dot
                            required property bool is_agent
                            required property bool away
                            required property color dot_color
                            readonly property color ring: Appearance.surface
                            objectName: "in-task-dot"
                            width: 12 * marks.s + 4
                            height: width
                            radius: is_agent ? 5 * marks.s : 12 * marks.s
                            border.width: 2
                            border.color: ring
                            color: away ? ring : dot_color
                            Rectangle {
                                visible: dot.away
                                anchors.fill: parent
                                radius: 12 * marks.s
                                color: "transparent"
                                border.width: 2
                                border.color: dot.dot_color
                            }
                        }
                    }
                    Kit.Tooltip {
                        target: avatars
                        text: mark.people_tip
                    }
                }
            }
        }
    }

    // The rows of relatives out of sight, over the column's cards: above the list and below it.
    // Their pills are made only while there are relatives to count: a board has many columns,
    // and these rows show only in the relatives focus.
    Item {
        id: upper_row
        objectName: "relatives-" + marks.column_id + "-true"
        visible: marks.cards.relatives_above > 0
        width: marks.width
        height: 28 * marks.s
        y: 52 * marks.s
        Loader {
            anchors.fill: parent
            active: upper_row.visible
            // A file of its own: this file binds its components, which a Loader may not make.
            Component.onCompleted: setSource(Qt.resolvedUrl("RelativesPill.qml"), { marks: marks, upper: true })
        }
    }
    Item {
        id: lower_row
        objectName: "relatives-" + marks.column_id + "-false"
        visible: marks.cards.relatives_below > 0
        width: marks.width
        height: 28 * marks.s
        y: marks.height - 56 * marks.s - height
        Loader {
            anchors.fill: parent
            active: lower_row.visible
            Component.onCompleted: setSource(Qt.resolvedUrl("RelativesPill.qml"), { marks: marks, upper: false })
        }
    }
}
