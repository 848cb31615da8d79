import QtQuick
import QtQuick.Shapes
import Vuro.Kit as Kit

// One picture or video of a task, 132 × 96: the cached preview covering the tile (an empty box
// until it is downloaded), or for a video the play icon over the file's name. The corner element
// (a delete button) shows only while the pointer is over the tile; a click opens the viewer.
// The picture's corners are rounded by covering them in `surface`, the colour the tile sits on.
Rectangle {
    id: tile
    required property string attachment_id
    required property string filename
    required property int media_kind
    required property string preview
    property color surface: Kit.Theme.colors.background
    default property alias corner: corner_box.data
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool hovered: hover.hovered
    signal open()

    objectName: "media-" + attachment_id
    width: 132 * s
    height: 96 * s
    radius: 10 * s
    color: Kit.Theme.colors["muted.background"]
    clip: true

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.open() }
    Kit.Tooltip { text: tile.filename }

    Image {
        objectName: "media-preview-" + tile.attachment_id
        visible: tile.media_kind === 0 && tile.preview.length > 0
        anchors.fill: parent
        source: visible ? tile.preview : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }
    Shape {
        visible: tile.media_kind === 0 && tile.preview.length > 0
        anchors.fill: parent
        layer.enabled: visible
        layer.samples: 4
        ShapePath {
            fillColor: tile.surface
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            PathSvg {
                path: {
                    const w = tile.width, h = tile.height, r = tile.radius
                    return `M0 0 H${w} V${h} H0 Z M${r} 0 H${w - r} A${r} ${r} 0 0 1 ${w} ${r} V${h - r} `
                        + `A${r} ${r} 0 0 1 ${w - r} ${h} H${r} A${r} ${r} 0 0 1 0 ${h - r} V${r} A${r} ${r} 0 0 1 ${r} 0 Z`
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: "transparent"
        border.width: 1
        border.color: Kit.Theme.colors.border
    }
    Column {
        visible: tile.media_kind === 1
        anchors.centerIn: parent
        width: parent.width - 1 * tile.rem
        spacing: 0.25 * tile.rem
        Kit.Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 22 * tile.s
            height: 22 * tile.s
            name: "play"
            color: Kit.Theme.colors.foreground
        }
        Text {
            objectName: "media-name-" + tile.attachment_id
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            text: tile.filename
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.hint
        }
    }
    Item {
        id: corner_box
        objectName: "media-corner-" + tile.attachment_id
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 0.25 * tile.rem
        anchors.rightMargin: 0.25 * tile.rem
        width: childrenRect.width
        height: childrenRect.height
        visible: tile.hovered
    }
}
