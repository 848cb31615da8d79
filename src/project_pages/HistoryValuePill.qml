import QtQuick
import Vuro.Kit as Kit

// One value of a change: its text in `tint` on the tint at 0.14 opacity, struck through for an
// old value (the line is an item in the tint).
Rectangle {
    id: pill
    property string text
    property color tint
    property bool struck: false
    property font style: Kit.Theme.fonts.caption
    property real max_width: 0  // 0: as wide as the text
    readonly property real s: Kit.Theme.scale

    implicitWidth: max_width > 0 ? Math.min(label.implicitWidth + 10 * s, max_width) : label.implicitWidth + 10 * s
    implicitHeight: label.implicitHeight
    width: implicitWidth
    height: implicitHeight
    radius: 4 * s
    color: Kit.Theme.with_opacity(pill.tint, 0.14)
    Kit.Label {
        id: label
        x: 5 * pill.s
        width: pill.width - 10 * pill.s
        text: pill.text
        style: pill.style
        color: pill.tint
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Rectangle {
            objectName: "history-pill-strike"
            visible: pill.struck
            width: Math.min(parent.implicitWidth, parent.width)
            height: 1
            anchors.verticalCenter: parent.verticalCenter
            color: pill.tint
        }
    }
}
