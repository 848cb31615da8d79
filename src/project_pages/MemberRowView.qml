import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One member of the members page: avatar, shown name with "(you)", the address or "Agent", the
// role chip and, for those the user may remove, "remove-{membership}".
Item {
    id: row
    required property string membership_id
    required property bool has_person
    required property string name
    required property string email
    required property bool is_agent
    required property bool is_self
    required property string role
    required property string role_key
    required property bool can_remove
    required property var avatar
    signal remove_requested(string membership_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "member-" + membership_id
    implicitHeight: Math.max(36 * s, info.implicitHeight, chip.height) + 1.5 * rem + 1

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }
    PersonAvatar {
        id: picture
        objectName: "member-avatar-" + row.membership_id
        visible: row.has_person
        avatar: row.avatar
        width: row.has_person ? 36 * row.s : 0
        height: 36 * row.s
        anchors { left: parent.left; verticalCenter: parent.verticalCenter; verticalCenterOffset: 0.5 }
    }
    Column {
        id: info
        anchors {
            left: picture.right; leftMargin: row.has_person ? 0.75 * row.rem : 0
            right: chip.left; rightMargin: 0.75 * row.rem
            verticalCenter: parent.verticalCenter; verticalCenterOffset: 0.5
        }
        Row {
            width: parent.width
            spacing: 0.5 * row.rem
            Text {
                objectName: "member-name-" + row.membership_id
                textFormat: Text.PlainText
                width: Math.min(implicitWidth, parent.width - (you.visible ? you.width + parent.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                font: Kit.Theme.fonts.label
                color: Kit.Theme.colors.foreground
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            Text {
                id: you
                objectName: "member-you-" + row.membership_id
                textFormat: Text.PlainText
                visible: row.is_self
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.texts["members.you"]
                font: Kit.Theme.fonts.meta
                color: Kit.Theme.colors["muted.foreground"]
            }
        }
        Text {
            objectName: "member-second-" + row.membership_id
            textFormat: Text.PlainText
            width: parent.width
            text: !row.has_person ? "" : row.is_agent ? I18n.texts["members.agent"] : row.email
            font: Kit.Theme.fonts.detail
            color: Kit.Theme.colors["muted.foreground"]
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }
    Rectangle {
        id: chip
        objectName: "member-role-" + row.membership_id
        anchors { right: remove.visible ? remove.left : parent.right; rightMargin: remove.visible ? 0.75 * row.rem : 0
                  verticalCenter: parent.verticalCenter; verticalCenterOffset: 0.5 }
        width: chip_text.implicitWidth + row.rem
        height: chip_text.implicitHeight + 0.25 * row.rem
        radius: 6 * row.s
        color: Kit.Theme.colors["secondary.background"]
        Text {
            id: chip_text
            objectName: "member-role-text-" + row.membership_id
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: row.role_key.length > 0 ? I18n.texts[row.role_key] : row.role
            font: Kit.Theme.fonts.meta
            color: Kit.Theme.colors["secondary.foreground"]
        }
    }
    Kit.SmallButton {
        id: remove
        objectName: "remove-" + row.membership_id
        visible: row.can_remove
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; verticalCenterOffset: 0.5 }
        small: true
        icon: "trash"
        text_color: Kit.Theme.colors["muted.foreground"]
        tooltip: I18n.texts["members.remove"]
        onClicked: row.remove_requested(row.membership_id)
    }
}
