import QtQuick
import Vuro.Kit

// A thin progress bar: a value from 0 to 100, or, indeterminate, a segment sliding across
// without end (still in low-vision mode).
Rectangle {
    id: bar
    property real value: 0
    property bool indeterminate: false
    implicitWidth: 240 * Theme.scale
    implicitHeight: 6 * Theme.scale
    radius: height / 2
    clip: true
    color: Theme.colors["muted.background"]

    Rectangle {
        objectName: bar.objectName + "-fill"
        visible: !bar.indeterminate
        width: bar.width * Math.max(0, Math.min(100, bar.value)) / 100
        height: bar.height
        radius: bar.radius
        color: Theme.colors["progress_bar.background"]
        Behavior on width {
            enabled: Theme.animation_ms > 0
            NumberAnimation { duration: 120 }
        }
    }
    Rectangle {
        id: segment
        objectName: bar.objectName + "-segment"
        property real t  // driven by the animation below, from 0
        visible: bar.indeterminate
        width: bar.width * 0.4
        height: bar.height
        radius: bar.radius
        x: (bar.width + width) * t - width
        color: Theme.colors["progress_bar.background"]
        NumberAnimation on t {
            from: 0; to: 1; duration: 1600
            loops: Animation.Infinite
            running: bar.indeterminate && bar.visible && Theme.animation_ms > 0
        }
    }
}
