import QtQuick
import Vuro.Task

// What the zen layer shows for the attachment viewer: the view of the viewer that opened it,
// taken once (the layer drops this item before that viewer goes).
Item {
    id: layer
    Loader {
        id: view
        objectName: "viewer-layer"
        anchors.fill: parent
    }
    Component.onCompleted: {
        const viewer = ViewerHost.shown
        if (viewer !== null) view.setSource(Qt.resolvedUrl("AttachmentViewerView.qml"), { viewer: viewer })
    }
}
