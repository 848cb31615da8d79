import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The viewer's picture: the stage that draws the best form the cache has, the loader while there
// is none, and the pointer on it (wheel zooms, a double click zooms in or fits, a drag pans).
Item {
    id: picture_box
    required property AttachmentViewer viewer
    objectName: "viewer-picture-view"
    readonly property var sources: picture_box.viewer.picture_sources
    ViewerLoading {
        anchors.fill: parent
        dark: true
        visible: picture_box.sources.length === 0 || picture.status === PictureStage.Loading
    }
    PictureStage {
        id: picture
        objectName: "viewer-picture"
        anchors.fill: parent
        visible: picture_box.sources.length > 0
        sources: picture_box.sources
        zoom: picture_box.viewer.zoom
        pan: picture_box.viewer.pan
    }
    Kit.Label {
        objectName: "viewer-picture-failed"
        visible: picture.status === PictureStage.Failed
        anchors.centerIn: parent
        color: Kit.Theme.colors["viewer.stage.foreground"]
        text: I18n.texts["viewer.picture_failed"]
    }
    MouseArea {
        anchors.fill: parent
        enabled: picture_box.sources.length > 0
        acceptedButtons: Qt.LeftButton
        cursorShape: picture_box.viewer.zoom > 1.0 ? (picture_box.viewer.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor)
                                            : Qt.ArrowCursor
        onPressed: (mouse) => picture_box.viewer.press(Qt.point(mouse.x, mouse.y), 1)
        onDoubleClicked: (mouse) => picture_box.viewer.press(Qt.point(mouse.x, mouse.y), 2)
        onPositionChanged: (mouse) => picture_box.viewer.move(Qt.point(mouse.x, mouse.y), (mouse.buttons & Qt.LeftButton) !== 0)
        onReleased: picture_box.viewer.release()
        onWheel: (wheel) => {
            if (wheel.pixelDelta.y !== 0) picture_box.viewer.wheel(wheel.pixelDelta.y, false)
            else picture_box.viewer.wheel(wheel.angleDelta.y / 120, true)
        }
    }
}
