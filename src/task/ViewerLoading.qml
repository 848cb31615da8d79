import QtQuick
import Vuro.Kit as Kit

// The viewer's turning loader, centred in what it fills.
Item {
    id: loading
    property bool dark: false
    Kit.Spinner {
        objectName: "viewer-loading"
        anchors.centerIn: parent
        size: 24 * Kit.Theme.scale
        tint: loading.dark ? Kit.Theme.colors["viewer.stage.foreground"] : Kit.Theme.colors.foreground
    }
}
