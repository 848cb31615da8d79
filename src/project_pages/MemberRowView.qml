import QtQuick
import Vuro.Kit as Kit

// One member of the members page: the name, the address and the role.
Item {
    id: row
    required property string membership_id
    required property string name
    required property string email
    required property string role
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "member-" + membership_id
    height: 52 * s

    Column {
        anchors { left: parent.left; right: role_label.left; rightMargin: row.rem; verticalCenter: parent.verticalCenter }
        spacing: 0.125 * row.rem
        Kit.Label {
            objectName: "member-name-" + row.membership_id
            width: parent.width
            text: row.name
            style: Kit.Theme.fonts.label
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        Kit.Label {
            width: parent.width
            visible: row.email.length > 0 && row.email !== row.name
            text: row.email
            style: Kit.Theme.fonts.small
            muted: true
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }
    Kit.Label {
        id: role_label
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        text: row.role
        style: Kit.Theme.fonts.small
        muted: true
        wrapMode: Text.NoWrap
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }
}
