pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Vuro.Kit

// A month calendar: the month and year between the previous and next buttons, the weekday row
// and six weeks of days from Monday. The state is a DatePickerModel, the picker's own unless an
// owner hands one in; keys go to the model while the picker has focus.
//
//   DatePicker { locale: I18n.locale; onPicked: (date) => field.pick(date) }   // "2026-12-16"
FocusScope {
    id: picker
    property DatePickerModel model: DatePickerModel {}
    // The interface locale ("en", "ru"); empty leaves the model's own.
    property string locale
    readonly property real cell_size: 36 * Theme.scale
    signal picked(string date)

    implicitWidth: cell_size * 7
    implicitHeight: layout.implicitHeight
    activeFocusOnTab: true

    Binding {
        target: picker.model
        property: "locale"
        value: picker.locale
        when: picker.locale.length > 0
    }
    Connections {
        target: picker.model
        function onPicked_text(date) { picker.picked(date) }
    }
    Keys.onPressed: (event) => { event.accepted = picker.model.handle_key(event.key, event.modifiers) }

    component MonthButton: Rectangle {
        id: button
        property bool back: false
        signal clicked()
        width: 28 * Theme.scale
        height: width
        radius: Theme.radius * 0.8
        opacity: enabled ? 1 : 0.35
        color: area.containsMouse && enabled ? Theme.colors["accent.background"] : "transparent"
        Shape {
            anchors.centerIn: parent
            width: 16 * Theme.scale
            height: width
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                id: chevron
                strokeColor: Theme.colors.foreground
                strokeWidth: 1.75 * Theme.scale
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                // A chevron on a 24-unit box, as the interface's outline icons draw it.
                readonly property real unit: 16 * Theme.scale / 24
                startX: (button.back ? 15 : 9) * unit; startY: 6 * unit
                PathLine { x: (button.back ? 9 : 15) * chevron.unit; y: 12 * chevron.unit }
                PathLine { x: (button.back ? 15 : 9) * chevron.unit; y: 18 * chevron.unit }
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    Column {
        id: layout
        width: picker.width
        spacing: 4 * Theme.scale

        Item {
            width: parent.width
            height: 32 * Theme.scale
            MonthButton {
                objectName: "date-picker-previous"
                back: true
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                enabled: picker.model.can_show_previous
                onClicked: picker.model.show_previous_month()
            }
            Label {
                objectName: "date-picker-heading"
                anchors.centerIn: parent
                text: picker.model.heading
                style: Theme.fonts.subheading
                wrapMode: Text.NoWrap
            }
            MonthButton {
                objectName: "date-picker-next"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                enabled: picker.model.can_show_next
                onClicked: picker.model.show_next_month()
            }
        }

        Row {
            Repeater {
                model: picker.model.weekday_names
                Label {
                    required property string modelData
                    width: picker.width / 7
                    height: 24 * Theme.scale
                    text: modelData
                    style: Theme.fonts.tiny
                    muted: true
                    wrapMode: Text.NoWrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Grid {
            columns: 7
            Repeater {
                model: picker.model
                delegate: Item {
                    id: cell
                    required property int index
                    required property string date
                    required property int day
                    required property bool outside
                    required property bool today
                    required property bool selected
                    required property bool disabled
                    required property bool cursor
                    objectName: "date-picker-day-" + date
                    width: picker.width / 7
                    height: picker.cell_size

                    // The keyboard's cursor: a ring around the day, clear of its fill so that
                    // it shows on the selected day too.
                    Rectangle {
                        objectName: cell.objectName + "-cursor"
                        anchors.fill: parent
                        visible: cell.cursor && picker.activeFocus
                        radius: Theme.radius * 0.8 + 2 * Theme.scale
                        color: "transparent"
                        border.width: 1.5 * Theme.scale
                        border.color: Theme.colors.ring
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3 * Theme.scale
                        radius: Theme.radius * 0.8
                        opacity: cell.disabled ? 0.35 : 1
                        color: {
                            if (cell.selected)
                                return Theme.colors["primary.background"]
                            if (day_area.containsMouse && !cell.disabled)
                                return Theme.colors["accent.background"]
                            return "transparent"
                        }
                        border.width: cell.today && !cell.selected ? 1 : 0
                        border.color: Theme.colors["primary.background"]
                        Label {
                            anchors.centerIn: parent
                            text: cell.day
                            style: Theme.fonts.caption
                            wrapMode: Text.NoWrap
                            weight: cell.today || cell.selected ? Font.DemiBold : Font.Normal
                            color: cell.selected ? Theme.colors["primary.foreground"]
                                 : cell.outside ? Theme.colors["muted.foreground"] : Theme.colors.foreground
                        }
                    }
                    MouseArea {
                        id: day_area
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: !cell.disabled
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            picker.forceActiveFocus()
                            picker.model.pick_cell(cell.index)
                        }
                    }
                }
            }
        }
    }
}
