import QtQuick
import Vuro.Kit as Kit

// The viewer's loader, centred in what it fills: the loader icon turning once every 800 ms,
// eased in and out, without end.
Item {
    id: loading
    property bool dark: false
    Kit.Icon {
        objectName: "viewer-loading"
        anchors.centerIn: parent
        width: 24 * Kit.Theme.scale
        height: width
        name: "loader"
        color: loading.dark ? Kit.Theme.colors["viewer.stage.foreground"] : Kit.Theme.colors.foreground
        RotationAnimator on rotation {
            running: loading.visible
            from: 0
            to: 360
            duration: 800
            loops: Animation.Infinite
            // The ease-in-out curve of the web (0.42, 0, 0.58, 1).
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }
}
