pragma ComponentBehavior: Bound
import QtQuick
import Vuro.App

// Overlapping avatars: each after the first shifted left by 0.3 × size over its predecessor.
Row {
    id: stack
    property var avatars: []       // person_avatar values
    property real size: 20
    spacing: -0.3 * size
    Repeater {
        model: stack.avatars
        Rectangle {
            required property var modelData
            required property int index
            objectName: "stack-avatar-" + index
            width: stack.size + 4
            height: stack.size + 4
            radius: width / 2
            color: Appearance.surface
            PersonAvatar {
                anchors.centerIn: parent
                avatar: parent.modelData
            }
        }
    }
}
