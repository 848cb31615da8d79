pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit

// One window control of the title bar: minimize, maximize, restore or close, drawn as strokes
// in the text colour so it stays sharp at every scale.
Rectangle {
    id: control
    property string kind: "close"
    signal clicked()
    readonly property real edge: Math.round(Theme.text_size * 1.25)
    readonly property color ink: area.containsMouse && kind === "close" ? Theme.colors["window_control.close.hover.foreground"]
                                                                         : Theme.colors["muted.foreground"]
    width: edge
    height: edge
    radius: edge / 2
    color: !area.containsMouse ? "transparent"
           : kind === "close" ? Theme.colors["danger.background"]
                              : Theme.colors["accent.background"]

    readonly property real glyph: Math.round(edge * 0.42)
    // minimize: one line
    Rectangle {
        visible: control.kind === "minimize"
        anchors.centerIn: parent
        width: control.glyph; height: 1.5
        color: control.ink
    }
    // maximize: a square; restore: two overlapping squares
    Rectangle {
        visible: control.kind === "maximize" || control.kind === "restore"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: control.kind === "restore" ? -1.5 : 0
        anchors.verticalCenterOffset: control.kind === "restore" ? 1.5 : 0
        width: control.kind === "restore" ? control.glyph - 3 : control.glyph
        height: width
        color: "transparent"
        border.width: 1.5
        border.color: control.ink
        radius: 1.5
    }
    Rectangle {
        visible: control.kind === "restore"
        x: parent.width / 2 - control.glyph / 2 + 3
        y: parent.height / 2 - control.glyph / 2
        width: control.glyph - 3; height: width
        color: "transparent"
        border.width: 1.5
        border.color: control.ink
        radius: 1.5
        z: -1
    }
    // close: two crossed strokes
    component Stroke: Rectangle {
        visible: control.kind === "close"
        anchors.centerIn: parent
        width: control.glyph * 1.25; height: 1.5
        antialiasing: true
        color: control.ink
    }
    Stroke { rotation: 45 }
    Stroke { rotation: -45 }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
}
