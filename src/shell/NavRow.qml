import QtQuick
import Vuro.Kit as Kit

// One item of the rail: icon, label (fading with the rail) and, for a web page, the
// external-link mark. The active row has the selected look.
MouseArea {
    id: row
    required property string item_id
    required property string icon
    required property string label
    property bool active: false
    required property bool web
    property real label_opacity: 1
    readonly property real s: Kit.Theme.scale
    readonly property color text_color: active ? Kit.Theme.colors["sidebar.accent.foreground"] : Kit.Theme.colors["sidebar.foreground"]

    objectName: item_id
    height: 40 * s
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor

    Rectangle {
        anchors.fill: parent
        radius: 10 * row.s
        color: row.active ? Kit.Theme.colors["sidebar.accent.background"]
             : row.containsMouse ? Kit.Theme.with_opacity(Kit.Theme.colors["sidebar.accent.background"], 0.5) : "transparent"
    }
    Kit.Icon {
        id: glyph
        name: row.icon
        x: (40 * row.s - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 18 * row.s
        height: width
        color: row.text_color
    }
    Kit.Label {
        id: text_label
        anchors { left: glyph.right; leftMargin: 12 * row.s; verticalCenter: parent.verticalCenter }
        text: row.label
        style: Kit.Theme.fonts.small
        weight: row.active ? Font.DemiBold : Font.Normal
        color: row.text_color
        opacity: row.label_opacity
    }
    Kit.Icon {
        visible: row.web
        name: "external-link"
        anchors { left: text_label.right; leftMargin: 6 * row.s; verticalCenter: parent.verticalCenter }
        width: 12 * row.s
        height: width
        color: row.text_color
        opacity: row.label_opacity
    }
}
