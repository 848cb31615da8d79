import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// The kit's thin scroll bar, used by the scroll area, the multi-line input and lists:
//
//   ListView { T.ScrollBar.vertical: Kit.ScrollBar {} }
T.ScrollBar {
    id: bar
    padding: 2
    minimumSize: 0.1
    visible: size < 1
    implicitWidth: vertical ? Theme.text_size * 0.625 : 0
    implicitHeight: vertical ? 0 : Theme.text_size * 0.625
    contentItem: Rectangle {
        implicitWidth: Theme.text_size * 0.375
        implicitHeight: Theme.text_size * 0.375
        radius: Math.min(width, height) / 2
        color: bar.hovered || bar.pressed ? Theme.colors["scrollbar.thumb.hover.background"] : Theme.colors["scrollbar.thumb.background"]
    }
    background: Rectangle {
        color: Theme.colors["scrollbar.background"]
    }
}
