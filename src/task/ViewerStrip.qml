pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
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
        objectName: "viewer-strip-scroll"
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
                    // Dimmed as one flat picture: drawn piece by piece at that opacity, the
                    // corner covers would let the picture show through in the corners.
                    layer.enabled: opacity < 1.0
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
                    // The picture's corners are rounded by covering them in the colour the
                    // strip sits on (the viewer's background).
                    Shape {
                        objectName: thumb.objectName + "-corners"
                        visible: thumb.preview.length > 0
                        anchors.fill: parent
                        layer.enabled: visible
                        layer.samples: 4
                        ShapePath {
                            fillColor: Kit.Theme.colors.background
                            strokeColor: "transparent"
                            fillRule: ShapePath.OddEvenFill
                            PathSvg {
                                path: {
                                    const w = thumb.width, h = thumb.height, r = thumb.radius
                                    return `M0 0 H${w} V${h} H0 Z M${r} 0 H${w - r} A${r} ${r} 0 0 1 ${w} ${r} V${h - r} `
                                        + `A${r} ${r} 0 0 1 ${w - r} ${h} H${r} A${r} ${r} 0 0 1 0 ${h - r} V${r} A${r} ${r} 0 0 1 ${r} 0 Z`
                                }
                            }
                        }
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
    // A plain (vertical) wheel scrolls the row sideways too; a sideways wheel or a touchpad
    // scrolls it by its own horizontal delta.
    MouseArea {
        anchors.fill: flick
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
            const dx = pixels ? wheel.pixelDelta.x : wheel.angleDelta.x / 120 * 60 * strip.s
            const dy = pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60 * strip.s
            const step = Math.abs(dx) >= Math.abs(dy) ? dx : dy
            const end = Math.max(0, flick.contentWidth - flick.width)
            flick.contentX = Math.max(0, Math.min(end, flick.contentX - step))
            wheel.accepted = true
        }
    }
}
