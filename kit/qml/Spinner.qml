import QtQuick
import Vuro.Kit

// A turning arc: work under way.
Item {
    id: spinner
    property real size: Theme.text_size
    property color tint: Theme.colors.foreground
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1, spinner.size / 8)
        border.color: spinner.tint
        opacity: 0.3
    }
    Rectangle {
        width: Math.max(2, spinner.size / 4)
        height: width
        radius: width / 2
        color: spinner.tint
        x: (spinner.size - width) / 2
        y: 0
        transformOrigin: Item.Center
    }
    RotationAnimator on rotation {
        running: spinner.visible
        from: 0; to: 360
        duration: 800
        loops: Animation.Infinite
    }
}
