pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task

// The row of the viewer's attachments under the stage: a square per attachment, the current one
// framed; a picture shows its preview once the cache has it, any other file the icon of its kind.
Rectangle {
    id: strip
    required property AttachmentViewer viewer
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "viewer-strip"
    color: "transparent"
    implicitHeight: 56 * s + rem + 1

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Kit.Theme.colors.border
    }
    Flickable {
        id: flick
        anchors { fill: parent; topMargin: 1 }
        contentWidth: Math.max(width, row.implicitWidth + strip.rem)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: row
            spacing: strip.rem * 0.5
            x: Math.max(strip.rem * 0.5, (flick.width - implicitWidth) / 2)
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: strip.viewer.thumbs
                delegate: Rectangle {
                    id: thumb
                    required property int index
                    required property string thumb_id
                    required property int thumb_kind
                    required property string preview
                    readonly property bool current: index === strip.viewer.index
                    objectName: "viewer-thumb-" + index
                    width: 56 * strip.s
                    height: width
                    radius: 8 * strip.s
                    clip: true
                    color: Kit.Theme.colors["muted.background"]
                    opacity: current || area.containsMouse ? 1.0 : 0.7
                    Image {
                        objectName: thumb.objectName + "-picture"
                        visible: thumb.preview.length > 0
                        anchors.fill: parent
                        source: thumb.preview
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize.width: width * 2
                    }
                    Kit.Icon {
                        objectName: thumb.objectName + "-icon"
                        visible: thumb.preview.length === 0
                        anchors.centerIn: parent
                        width: 20 * strip.s
                        height: width
                        name: thumb.thumb_kind === 1 ? "play" : thumb.thumb_kind === 2 || thumb.thumb_kind === 3 ? "file-text" : "file"
                        color: Kit.Theme.colors["muted.foreground"]
                    }
                    // The frame is drawn over the picture.
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: "transparent"
                        border.width: 2
                        border.color: thumb.current ? Kit.Theme.colors.ring : "transparent"
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: strip.viewer.select(thumb.index)
                    }
                }
            }
        }
    }
}
