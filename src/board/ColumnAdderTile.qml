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

    objectName: "column-add"
    width: 44 * s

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
        // The picture of the label: T wide and W high, the text running downwards with the tops
        // of its letters facing right, stretched to the width it measures.
        ColumnAdderLabel {
            objectName: "column-add-label"
            anchors.horizontalCenter: parent.horizontalCenter
            width: implicitWidth
            height: implicitHeight
            text: I18n.texts["board.column_new"]
            ui_scale: tile.s
            color: tile.ink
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
