import QtQuick
import Vuro.Kit as Kit

// The chip of a board column as the status picker shows it: its colour dot, its name and, for
// a done column, the done mark ("{id_prefix}-done-{column id}").
Row {
    id: chip
    required property string column_id
    required property string name
    property string color_text
    property bool is_done: false
    property string id_prefix: "status"
    readonly property bool has_color: /^#[0-9a-fA-F]{6}$/.test(color_text)

    spacing: Kit.Theme.text_size * 0.5

    Rectangle {
        objectName: chip.id_prefix + "-dot-" + chip.column_id
        anchors.verticalCenter: parent.verticalCenter
        width: 8 * Kit.Theme.scale
        height: width
        radius: width / 2
        color: chip.has_color ? chip.color_text : Kit.Theme.colors["muted.foreground"]
    }
    Kit.Label {
        anchors.verticalCenter: parent.verticalCenter
        text: chip.name
        wrapMode: Text.NoWrap
    }
    DoneMark {
        objectName: chip.id_prefix + "-done-" + chip.column_id
        anchors.verticalCenter: parent.verticalCenter
        visible: chip.is_done
    }
}
