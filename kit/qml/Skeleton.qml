import QtQuick
import Vuro.Kit

// A placeholder block where content is still loading, in "skeleton.background" with a slow
// pulse; still in low-vision mode. Size and corner radius are the user's.
//
//   Skeleton { width: 380 * Theme.scale; height: 20 * Theme.scale; radius: 8 * Theme.scale }
Rectangle {
    id: skeleton
    readonly property bool pulsing: visible && Theme.animation_ms > 0
    property real pulse  // driven by the animation below, from 1

    color: Theme.colors["skeleton.background"]
    radius: 6 * Theme.scale
    opacity: pulsing ? pulse : 1

    SequentialAnimation on pulse {
        running: skeleton.pulsing
        loops: Animation.Infinite
        NumberAnimation { from: 1; to: 0.5; duration: 900; easing.type: Easing.InOutSine }
        NumberAnimation { from: 0.5; to: 1; duration: 900; easing.type: Easing.InOutSine }
    }
}
