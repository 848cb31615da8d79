pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The header line of a comment or run: avatar, name, an extra element, the time.
Flow {
    id: header
    property string name
    property string time
    property bool show_avatar: false
    // Always an avatar value (an empty one where none is shown).
    required property var avatar
    default property alias extra: extra_box.data
    readonly property real s: Kit.Theme.scale
    spacing: 0.5 * Kit.Theme.text_size
    PersonAvatar {
        visible: header.show_avatar
        avatar: header.avatar
    }
    Text {
        textFormat: Text.PlainText
        text: header.name
        height: 22 * header.s
        verticalAlignment: Text.AlignVCenter
        color: Kit.Theme.colors.foreground
        font: Kit.Theme.fonts.caption_strong
    }
    // Several extra elements (an automation's status and number) wrap inside the header's width.
    Flow {
        id: extra_box
        objectName: "header-extra"
        width: Math.min(implicit_width, header.width)
        spacing: 0.5 * Kit.Theme.text_size
        visible: children.length > 0
        // The width of the elements on one line.
        readonly property real implicit_width: {
            let sum = 0;
            let shown = 0;
            for (let i = 0; i < children.length; ++i) {
                if (!children[i].visible) continue;
                sum += children[i].width;
                ++shown;
            }
            return sum + Math.max(0, shown - 1) * spacing;
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: header.time.length > 0
        text: header.time
        height: 22 * header.s
        verticalAlignment: Text.AlignVCenter
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.hint
    }
}
