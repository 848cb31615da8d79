import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One agent of the agents page: avatar, shown name, what it is doing (on vacation in the warning
// colour), the connection and model; for those who manage agents the vacation switch
// "vacation-{id}" and the buttons "edit-agent-{id}" and "remove-agent-{id}".
Item {
    id: row
    required property string agent_id
    required property int agent_index
    required property bool has_person
    required property string name
    required property bool on_vacation
    required property string status
    required property string connection_line
    required property var avatar
    property bool can_manage: false
    signal vacation_requested(string agent_id, bool on)
    signal edit_requested(int agent_index)
    signal remove_requested(string agent_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "agent-" + agent_id
    implicitHeight: Math.max(has_person ? 36 * s : 0, info.implicitHeight, controls.height) + 1.5 * rem + 1

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }
    PersonAvatar {
        id: picture
        objectName: "agent-avatar-" + row.agent_id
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
            right: controls.left; rightMargin: controls.visible ? 0.75 * row.rem : 0
            verticalCenter: parent.verticalCenter; verticalCenterOffset: 0.5
        }
        Text {
            objectName: "agent-name-" + row.agent_id
            textFormat: Text.PlainText
            width: parent.width
            text: row.name
            font: Kit.Theme.fonts.label
            color: Kit.Theme.colors.foreground
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        Text {
            objectName: "agent-status-" + row.agent_id
            textFormat: Text.PlainText
            width: parent.width
            text: row.status
            font: Kit.Theme.fonts.detail
            color: row.on_vacation ? Kit.Theme.colors["warning.background"] : Kit.Theme.colors["muted.foreground"]
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        Text {
            objectName: "agent-connection-" + row.agent_id
            textFormat: Text.PlainText
            visible: row.connection_line.length > 0
            width: parent.width
            text: row.connection_line
            font: Kit.Theme.fonts.meta
            color: Kit.Theme.colors["muted.foreground"]
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }
    Row {
        id: controls
        visible: row.can_manage
        width: row.can_manage ? implicitWidth : 0
        spacing: 0.5 * row.rem
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; verticalCenterOffset: 0.5 }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.texts["agents.vacation"]
            font: Kit.Theme.fonts.detail
            color: Kit.Theme.colors.foreground
        }
        Kit.Switch {
            objectName: "vacation-" + row.agent_id
            anchors.verticalCenter: parent.verticalCenter
            controlled: true
            checked: row.on_vacation
            onToggled: (on) => row.vacation_requested(row.agent_id, on)
        }
        Kit.SmallButton {
            objectName: "edit-agent-" + row.agent_id
            anchors.verticalCenter: parent.verticalCenter
            small: true
            icon: "pencil"
            text_color: Kit.Theme.colors["muted.foreground"]
            tooltip: I18n.texts["agents.edit"]
            onClicked: row.edit_requested(row.agent_index)
        }
        Kit.SmallButton {
            objectName: "remove-agent-" + row.agent_id
            anchors.verticalCenter: parent.verticalCenter
            small: true
            icon: "trash"
            text_color: Kit.Theme.colors["muted.foreground"]
            tooltip: I18n.texts["agents.remove"]
            onClicked: row.remove_requested(row.agent_id)
        }
    }
}
