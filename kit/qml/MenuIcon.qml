import QtQuick
import Vuro.Kit

// An icon of the embedded set in a colour, for menus and popovers. The one place to switch to
// the kit's shared icon component once it exists.
MenuIconPainter {
    property real size: Theme.text_size
    implicitWidth: size
    implicitHeight: size
}
