pragma ComponentBehavior: Bound
import QtQuick
import Vuro.App

// Overlapping avatars: each after the first shifted left by 0.3 × size over its predecessor.
// A stack item (its ring flag set) sits in a 2 px ring of the user's colour, round for a person
// and a rounded square for an agent; other avatars get a ring of the surface colour.
Row {
    id: stack
    property var avatars: []       // person_avatar values
    property real size: 20
    spacing: -0.3 * size
    Repeater {
        model: stack.avatars
        Rectangle {
            id: ring
            required property var modelData
            required property int index
            objectName: "stack-avatar-" + index
            width: stack.size + 4
            height: stack.size + 4
            radius: (ring.modelData.is_agent ? 0.3 : 0.5) * width
            color: ring.modelData.ring ? ring.modelData.color : Appearance.surface
            PersonAvatar {
                anchors.centerIn: parent
                width: stack.size
                height: stack.size
                avatar: ring.modelData
            }
        }
    }
}
