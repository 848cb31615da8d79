import QtQuick
import QtQuick.Shapes
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The upright "New column" tile after the last kanban column: a plus and the label running
// downwards in a dashed frame. A click opens the empty column form.
Item {
    id: tile
    signal pressed()
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool hovered: hover.hovered
    readonly property color ink: hovered ? Kit.Theme.colors["accent.foreground"] : Kit.Theme.colors["muted.foreground"]
    readonly property var metrics: ColumnAdder.metrics(measure.advanceWidth, s)

    objectName: "column-add"
    width: 44 * s

    TextMetrics {
        id: measure
        font: Kit.Theme.fonts.button
        text: I18n.texts["board.column_new"]
    }

    Shape {
        id: frame
        anchors.fill: parent
        readonly property real r: 16 * tile.s
        ShapePath {
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 3]
            strokeColor: tile.hovered ? Kit.Theme.colors["primary.background"]
                                      : Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.45)
            fillColor: tile.hovered ? Kit.Theme.colors["accent.background"] : Kit.Theme.with_opacity(Appearance.background, 0.6)
            startX: frame.r + 0.5
            startY: 0.5
            PathLine { x: frame.width - frame.r - 0.5; y: 0.5 }
            PathArc { x: frame.width - 0.5; y: frame.r + 0.5; radiusX: frame.r; radiusY: frame.r }
            PathLine { x: frame.width - 0.5; y: frame.height - frame.r - 0.5 }
            PathArc { x: frame.width - frame.r - 0.5; y: frame.height - 0.5; radiusX: frame.r; radiusY: frame.r }
            PathLine { x: frame.r + 0.5; y: frame.height - 0.5 }
            PathArc { x: 0.5; y: frame.height - frame.r - 0.5; radiusX: frame.r; radiusY: frame.r }
            PathLine { x: 0.5; y: frame.r + 0.5 }
            PathArc { x: frame.r + 0.5; y: 0.5; radiusX: frame.r; radiusY: frame.r }
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 14 * tile.s
        spacing: 0.5 * tile.rem
        Kit.Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "plus"
            width: 16 * tile.s
            height: width
            color: tile.ink
        }
        // The picture's box: T wide and W high; the text runs downwards with the tops of its
        // letters facing right, its baseline X from the box's left edge.
        Item {
            objectName: "column-add-label"
            anchors.horizontalCenter: parent.horizontalCenter
            width: tile.metrics.width
            height: tile.metrics.height
            Text {
                id: label
                textFormat: Text.PlainText
                // Turned by 90° about its top-left corner the text's top faces right and its
                // baseline lies baselineOffset to the left of x.
                x: tile.metrics.baseline + label.baselineOffset
                width: tile.metrics.height
                transformOrigin: Item.TopLeft
                rotation: 90
                text: measure.text
                font: measure.font
                color: tile.ink
            }
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: tile.pressed()
    }
}
