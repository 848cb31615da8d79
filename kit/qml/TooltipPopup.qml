import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// The popup of a tooltip (Tooltip.qml makes it when it opens and drops it when it hides): the
// owner's text below the owner's target, placed by the owner's hover intent.
T.Popup {
    id: popup
    required property Tooltip owner
    parent: popup.owner.target
    visible: true
    // Above every other popup: menus and dialogs have tooltips of their own.
    z: 1000
    closePolicy: T.Popup.NoAutoClose
    focus: false
    modal: false
    margins: Theme.text_size * 0.25
    padding: 0
    topPadding: Theme.text_size * 0.25
    bottomPadding: Theme.text_size * 0.25
    leftPadding: Theme.text_size * 0.5
    rightPadding: Theme.text_size * 0.5
    // Long texts wrap at about 20 rem instead of running across the window.
    implicitWidth: Math.min(implicitContentWidth, Theme.text_size * 20) + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    readonly property point placed: popup.owner.hover.open
        ? popup.owner.hover.place(width, height, Theme.text_size * 0.375, Theme.text_size * 0.25, true)
        : Qt.point(0, 0)
    x: placed.x
    y: placed.y

    contentItem: Label {
        objectName: popup.owner.objectName.length > 0 ? popup.owner.objectName + "-label" : ""
        text: popup.owner.text
        style: Theme.fonts.caption
        color: Theme.colors["popover.foreground"]
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    background: Rectangle {
        radius: Theme.radius * 0.6
        color: Theme.colors["popover.background"]
        border.width: 1
        border.color: Theme.colors.border
    }
}
