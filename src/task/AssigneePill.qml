import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// One assignee as a pill: avatar (ringed in green while the agent works), name, what an agent
// is doing, and the remove button for those who may assign.
Rectangle {
    id: pill
    required property var person    // {id, name, avatar, working, is_agent, status, tone}
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    objectName: "assignee-" + person.id
    implicitHeight: Math.max(30 * s, row.implicitHeight)
    implicitWidth: row.implicitWidth + 5 * s
    radius: height / 2
    color: Kit.Theme.colors["secondary.background"]
    Row {
        id: row
        x: 1 * pill.s
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.375 * Kit.Theme.text_size
        AvatarRing {
            anchors.verticalCenter: parent.verticalCenter
            person: pill.person
            size: 22
        }
        Text {
            textFormat: Text.PlainText
            text: pill.person.name
            width: Math.min(implicitWidth, 160 * pill.s)
            elide: Text.ElideRight
            color: Kit.Theme.colors.foreground
            font.family: Kit.Theme.font_family
            font.pixelSize: 12.5 * pill.s
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
        AssigneeStatus {
            objectName: "assignee-status-" + pill.person.id
            anchors.verticalCenter: parent.verticalCenter
            person: pill.person
        }
        SmallButton {
            objectName: "unassign-" + pill.person.id
            visible: pill.panel.can_assign
            icon: "x"
            tooltip: I18n.texts["task.remove_assignee"]
            anchors.verticalCenter: parent.verticalCenter
            onClicked: pill.panel.toggle_assignee(pill.person.id)
        }
    }
}
