pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// A day divider or the "New" mark: an upper-case label and a line to the right edge. In the
// timeline the label stands over the content column (indent); inside a thread's replies, at the
// replies' own edge.
Item {
    id: divider
    property string label
    property bool is_new: false
    readonly property real s: Kit.Theme.scale
    property real indent: 40 * s
    implicitHeight: is_new ? 40 * s : label_text.implicitHeight + 4 * s
    Text {
        id: label_text
        objectName: divider.objectName.length > 0 ? divider.objectName + "-label" : ""
        x: divider.indent
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: divider.label
        color: divider.is_new ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.overline
    }
    Rectangle {
        x: label_text.x + label_text.width + 0.5 * Kit.Theme.text_size
        width: Math.max(0, divider.width - x)
        height: divider.is_new ? 1 * divider.s : 1
        anchors.verticalCenter: parent.verticalCenter
        color: divider.is_new ? Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.4) : Kit.Theme.colors.border
    }
}
