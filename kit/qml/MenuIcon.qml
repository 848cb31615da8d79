import QtQuick
import Vuro.Kit

// An icon of a menu or popover row in a colour: the kit's icon by name, or the check mark.
Item {
    id: menu_icon
    property string name
    property color color
    property real size: Theme.text_size
    implicitWidth: size
    implicitHeight: size

    Icon {
        anchors.fill: parent
        visible: menu_icon.name !== "check"
        name: visible ? menu_icon.name : ""
        color: menu_icon.color
    }
    MenuCheckPainter {
        anchors.fill: parent
        visible: menu_icon.name === "check"
        color: menu_icon.color
    }
}
