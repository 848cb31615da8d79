pragma ComponentBehavior: Bound
import QtQuick
import Vuro.App

// Overlapping avatars: each after the first shifted left by 0.3 × size over its predecessor.
// A stack item (its ring flag set) sits in a 2 px ring of the user's colour, round for a person
// and a rounded square for an agent; other avatars get a ring of the surface colour.
Row {
    id: stack
    // person_avatar values: an array, or a list model whose rows carry one in `avatar` (a row's
    // change then redraws that avatar alone).
    property var avatars: []
    property real size: 20
    spacing: -0.3 * size
    Repeater {
        model: stack.avatars
        Rectangle {
            id: ring
            required property var model
            required property int index
            readonly property var person: ring.model.avatar !== undefined ? ring.model.avatar : ring.model.modelData
            objectName: "stack-avatar-" + index
            width: stack.size + 4
            height: stack.size + 4
            radius: (ring.person.is_agent ? 0.3 : 0.5) * width
            color: ring.person.ring ? ring.person.color : Appearance.surface
            PersonAvatar {
                anchors.centerIn: parent
                width: stack.size
                height: stack.size
                avatar: ring.person
            }
        }
    }
}
