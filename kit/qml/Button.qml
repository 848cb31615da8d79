import QtQuick
import Vuro.Kit

// A button: default, emphasised, danger (an action that destroys something), ghost (no fill and
// no border until hovered: a secondary action beside a main one) or quiet (a soft secondary fill
// without border: the secondary action of a form's footer); busy shows that
// work is under way and cannot be pressed. `icon` names an icon of the set drawn before the label
// at the label's size; with no text the button shows the icon alone. `small` is the compact form
// for toolbars and filters: lower, narrower padding and a smaller label. `pill` is the rounded
// shape of page headers and dialog footers: 32 high, fully rounded ends, 14 padding, a 13 label.
Rectangle {
    id: button
    property string text
    property string icon
    property bool small: false
    // The label's text style and the space left and right of the content.
    property bool pill: false
    property font style: pill ? Theme.fonts.button : small ? Theme.fonts.caption : Theme.fonts.label
    property real side_padding: pill ? 14 * Theme.scale : small ? Theme.text_size * 0.75 : Theme.text_size
    // The icon's size: the label's unless told; after the label instead of before it (a menu's
    // chevron).
    property real icon_size: label.font.pixelSize
    property bool icon_after: false
    // Where the content sits: centred, or from the left padding (a full-width action).
    property int alignment: Qt.AlignHCenter
    property bool emphasised: false
    property bool danger: false
    property bool ghost: false
    property bool quiet: false
    property bool busy: false
    readonly property bool pressable: enabled && !busy
    signal clicked()

    // The label and the icon; the busy spinner takes the icon's place or overhangs, so the
    // width does not jump while busy.
    implicitWidth: (text.length > 0 ? label.implicitWidth : 0)
                   + (icon.length > 0 ? icon_size + (text.length > 0 ? content.spacing : 0) : 0)
                   + side_padding * 2
    implicitHeight: pill ? 32 * Theme.scale : Theme.text_size * (small ? 2 : 2.5)
    radius: pill ? height / 2 : Theme.radius
    opacity: pressable ? 1 : 0.6
    color: {
        const hovered = area.containsMouse && button.pressable
        if (button.danger)
            return hovered ? Theme.colors["danger.hover.background"] : Theme.colors["danger.background"]
        if (button.emphasised)
            return hovered ? Theme.colors["primary.hover.background"] : Theme.colors["primary.background"]
        if (button.ghost)
            return hovered ? Theme.colors["accent.background"] : "transparent"
        if (button.quiet)
            return hovered ? Theme.colors["secondary.hover.background"] : Theme.colors["secondary.background"]
        return hovered ? Theme.colors["accent.background"] : Theme.colors.background
    }
    border.width: emphasised || danger || ghost || quiet ? 0 : 1
    border.color: Theme.colors.border

    Row {
        id: content
        x: button.alignment === Qt.AlignLeft ? button.side_padding : (button.width - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.text_size * 0.5
        layoutDirection: button.icon_after ? Qt.RightToLeft : Qt.LeftToRight
        Spinner {
            objectName: button.objectName + "-busy"
            visible: button.busy
            size: label.font.pixelSize
            tint: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            objectName: button.objectName.length > 0 ? button.objectName + "-icon" : ""
            visible: button.icon.length > 0 && !button.busy
            width: button.icon_size
            height: width
            name: button.icon
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            id: label
            visible: button.text.length > 0
            text: button.text
            style: button.style
            wrapMode: Text.NoWrap
            color: button.danger ? Theme.colors["danger.foreground"]
                 : button.emphasised ? Theme.colors["primary.foreground"]
                 : button.quiet ? Theme.colors["secondary.foreground"] : Theme.colors.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.pressable
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
