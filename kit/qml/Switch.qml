import QtQuick
import Vuro.Kit

// An on/off switch: the track in "switch.background" when off and the primary colour when on,
// a white thumb that slides (no animation in low-vision mode). A click or Space toggles it.
// `controlled`: the switch only reports the state it would turn to and shows `checked` as the
// owner binds it, so a refused or rolled-back change shows as it really is.
//
//   Switch { checked: section.on; controlled: true; onToggled: (on) => section.set_on(on) }
Item {
    id: toggle
    property bool checked: false
    property bool controlled: false
    property string text
    signal toggled(bool on)

    function flip() {
        if (!toggle.enabled) return
        if (toggle.controlled) {
            toggle.toggled(!toggle.checked)
            return
        }
        toggle.checked = !toggle.checked
        toggle.toggled(toggle.checked)
    }

    implicitWidth: track.width + (label.visible ? label.implicitWidth + 8 * Theme.scale : 0)
    implicitHeight: Math.max(track.height, label.visible ? label.implicitHeight : 0)
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.5
    Keys.onSpacePressed: (event) => { event.accepted = true; toggle.flip() }

    Rectangle {
        id: track
        objectName: toggle.objectName + "-track"
        anchors.verticalCenter: parent.verticalCenter
        width: 36 * Theme.scale
        height: 20 * Theme.scale
        radius: height / 2
        color: toggle.checked ? Theme.colors["primary.background"] : Theme.colors["switch.background"]
        border.width: toggle.activeFocus ? 2 * Theme.scale : 0
        border.color: Theme.with_opacity(Theme.colors.ring, 0.5)
        Behavior on color { ColorAnimation { duration: Theme.animation_ms } }

        Rectangle {
            id: thumb
            readonly property real inset: 2 * Theme.scale
            width: track.height - inset * 2
            height: width
            radius: width / 2
            y: inset
            x: toggle.checked ? track.width - width - inset : inset
            color: Theme.colors["switch.thumb.background"]
            Behavior on x { NumberAnimation { duration: Theme.animation_ms; easing.type: Easing.OutCubic } }
        }
    }
    Label {
        id: label
        visible: toggle.text.length > 0
        anchors { left: track.right; leftMargin: 8 * Theme.scale; verticalCenter: parent.verticalCenter }
        text: toggle.text
        style: Theme.fonts.small
        wrapMode: Text.NoWrap
    }
    MouseArea {
        anchors.fill: parent
        enabled: toggle.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.flip()
    }
}
