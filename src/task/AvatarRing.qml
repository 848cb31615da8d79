import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// An assignee's avatar inside a 2 px ring, which takes the green accent while the agent works
// and is invisible otherwise: a rounded square for an agent, a circle for a person.
Rectangle {
    id: ring
    required property var avatar    // person_avatar
    required property bool working
    required property bool is_agent
    property real size: 22          // before the interface scale
    readonly property real s: Kit.Theme.scale
    objectName: "avatar-ring"
    width: (size + 4) * s
    height: width
    radius: width * (is_agent ? 0.3 : 0.5)
    color: working ? Appearance.green : "transparent"
    PersonAvatar {
        anchors.centerIn: parent
        width: ring.size * ring.s
        height: width
        avatar: ring.avatar
    }
}
