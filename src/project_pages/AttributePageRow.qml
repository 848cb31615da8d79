import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One attribute of the attributes page: its chip in its own colours, its description and, for
// those who manage attributes, "edit-attribute-{id}" and "delete-attribute-{id}".
Item {
    id: row
    required property string attribute_id
    required property string name
    required property string description
    required property color color
    required property color text_color
    property bool can_manage: false
    signal edit_requested(string id)
    signal delete_requested(string id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "attribute-row-" + attribute_id
    implicitHeight: Math.max(chip.height, buttons.height, about.implicitHeight) + 1.5 * rem + 1

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }
    Rectangle {
        id: chip
        objectName: "attribute-chip-" + row.attribute_id
        x: 0.75 * row.rem
        anchors { verticalCenter: parent.verticalCenter; verticalCenterOffset: -0.5 }
        width: Math.min(chip_text.implicitWidth + 16 * row.s, row.width / 2)
        height: chip_text.implicitHeight + 8 * row.s
        radius: 6 * row.s
        color: row.color.valid ? row.color : Kit.Theme.colors["secondary.background"]
        Text {
            id: chip_text
            objectName: "attribute-name-" + row.attribute_id
            textFormat: Text.PlainText
            x: 8 * row.s
            width: parent.width - 16 * row.s
            anchors.verticalCenter: parent.verticalCenter
            text: row.name
            font: Kit.Theme.fonts.label
            color: row.text_color.valid ? row.text_color : Kit.Theme.colors["secondary.foreground"]
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }
    Text {
        id: about
        objectName: "attribute-description-" + row.attribute_id
        textFormat: Text.PlainText
        visible: row.description.length > 0
        anchors {
            left: chip.right; leftMargin: 0.75 * row.rem
            right: buttons.left; rightMargin: 0.75 * row.rem
            verticalCenter: parent.verticalCenter; verticalCenterOffset: -0.5
        }
        text: row.description
        font: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["muted.foreground"]
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
    }
    Row {
        id: buttons
        visible: row.can_manage
        anchors { right: parent.right; rightMargin: 0.75 * row.rem
                  verticalCenter: parent.verticalCenter; verticalCenterOffset: -0.5 }
        width: visible ? implicitWidth : 0
        spacing: 0.25 * row.rem
        Kit.SmallButton {
            objectName: "edit-attribute-" + row.attribute_id
            small: true
            icon: "pen"
            text_color: Kit.Theme.colors["muted.foreground"]
            tooltip: I18n.texts["common.edit"]
            onClicked: row.edit_requested(row.attribute_id)
        }
        Kit.SmallButton {
            objectName: "delete-attribute-" + row.attribute_id
            small: true
            icon: "trash"
            text_color: Kit.Theme.colors["muted.foreground"]
            tooltip: I18n.texts["common.delete"]
            onClicked: row.delete_requested(row.attribute_id)
        }
    }
}
