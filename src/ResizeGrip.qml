import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The grip of a resizable edge. Put it inside the owner's handle container; it fills the
// container, follows the pointer over it and centres the pill. The owner sets `active` while its
// resize drag runs.
Item {
    id: root
    required property string grip_id
    property bool active: false
    // The grip's state, for the owner's tests.
    readonly property ResizeGripState grip: grip_state

    objectName: root.grip_id
    anchors.fill: parent

    ResizeGripState {
        id: grip_state
        active: root.active
        hovered: hover.hovered
        scale: Kit.Theme.scale
    }

    HoverHandler { id: hover }

    Item {
        objectName: root.grip_id + "-pill"
        anchors.centerIn: parent
        width: grip_state.pill_width
        height: grip_state.pill_height
        opacity: grip_state.value

        // The ring: the same colour at a fifth of its alpha, spread around the pill, no blur.
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 2 * grip_state.ring_spread
            height: parent.height + 2 * grip_state.ring_spread
            radius: Math.min(width, height) / 2
            color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.2)
        }
        Rectangle {
            anchors.fill: parent
            radius: Math.min(width, height) / 2
            color: Kit.Theme.colors["primary.background"]
        }
    }
}
