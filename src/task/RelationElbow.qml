import QtQuick
import QtQuick.Shapes

// The curved joint between a list line and a chain's line: a horizontal stroke along the side
// facing the row's middle and a vertical stroke down its right edge, the corner between them
// rounded. `upper`: the box is the row's upper half (the stroke runs along its bottom); else the
// lower half (along its top). The stroke and the corner radius are given by the owner (2 and 6 × scale).
Shape {
    id: elbow
    property bool upper: false
    property color color
    property real radius: 6
    property real stroke: 2
    readonly property real inset: stroke / 2
    antialiasing: true
    ShapePath {
        strokeColor: elbow.color
        strokeWidth: elbow.stroke
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        startX: 0
        startY: elbow.upper ? elbow.height - elbow.inset : elbow.inset
        PathLine {
            x: elbow.width - elbow.inset - elbow.radius
            y: elbow.upper ? elbow.height - elbow.inset : elbow.inset
        }
        PathArc {
            x: elbow.width - elbow.inset
            y: elbow.upper ? elbow.height - elbow.inset - elbow.radius : elbow.inset + elbow.radius
            radiusX: elbow.radius
            radiusY: elbow.radius
            direction: elbow.upper ? PathArc.Counterclockwise : PathArc.Clockwise
        }
        PathLine {
            x: elbow.width - elbow.inset
            y: elbow.upper ? 0 : elbow.height
        }
    }
}
