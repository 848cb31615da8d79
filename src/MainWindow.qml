import QtQuick
import Vuro.Kit as Kit
import Vuro.App

Window {
    id: window
    required property AppRoot root_model
    objectName: "main-window"
    title: "Vuro"
    // The kit draws the title bar, the window controls and the resize edges.
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1400
    height: 900
    minimumWidth: 720
    minimumHeight: 480
    color: Kit.Theme.colors.background

    Kit.WindowRoot {
        anchors.fill: parent
        title: "Vuro"
        RootView {
            anchors.fill: parent
            root_model: window.root_model
        }
        // Over every page but under the title bar and the toasts, so that what a view in the
        // layer reports (a saved file, a failure) is seen.
        Loader {
            objectName: "zen-layer"
            anchors.fill: parent
            active: ZenLayer.view !== null
            sourceComponent: ZenLayer.view
        }
    }
}
