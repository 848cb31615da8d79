pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card

// The open priority dial as an overlay over the window: the owner puts it on the window's content
// item and fills it, so that `centre` (window coordinates) is the overlay's own and a moving owner
// does not carry the dial away from the point its presses are measured from.
//
// The dial (`name`, 148 × scale across around `centre`) turns under the pointer; below its middle,
// while `clear_shown`, the clear area ("priority-clear-area") with its button. A press outside the
// dial, a press, move or release on it and a click on the clear area go to the owner, which keeps
// the dial's state; a release says whether it came over the clear area, whose press the dial below
// never sees.
Item {
    id: overlay
    // The prefix of the element ids: the dial itself is `name`, the overlay `name`-in, the area
    // outside the dial `name`-outside.
    property string name: "priority-dial"
    property bool open: false
    property point centre
    property int value: 0
    property bool dragging: false
    property bool clear_shown: false
    // Whether each opening fades the dial in (at once in low-vision mode).
    property bool fades_in: false
    signal pressed(point window_position)
    signal moved(point window_position)
    signal released(point window_position, bool over_clear)
    signal outside_pressed()
    signal clear_clicked()

    readonly property real s: Kit.Theme.scale
    objectName: name + "-in"
    visible: open
    onOpenChanged: if (open && fades_in) entrance.restart()

    MouseArea {
        objectName: overlay.name + "-outside"
        anchors.fill: parent
        onPressed: overlay.outside_pressed()
    }
    Item {
        id: holder
        objectName: overlay.name
        x: overlay.centre.x - 74 * overlay.s
        y: overlay.centre.y - 74 * overlay.s
        width: 148 * overlay.s
        height: width
        NumberAnimation {
            id: entrance
            objectName: overlay.name + "-entrance"
            target: holder
            property: "opacity"
            from: 0
            to: 1
            duration: Kit.Theme.animation_ms === 0 ? 1 : 220
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.05, 0.7, 0.1, 1.0, 1, 1]
        }
        DialRing {
            center: Qt.point(74 * overlay.s, 74 * overlay.s)
            value: overlay.value
            dragging: overlay.dragging
            onPressed: (p) => overlay.pressed(p)
            onMoved: (p) => overlay.moved(p)
            onReleased: (p) => overlay.released(p, clear_area.contains_window_point(p))
        }
        Rectangle {
            id: clear_area
            objectName: "priority-clear-area"
            visible: overlay.clear_shown
            width: 32 * overlay.s
            height: width
            radius: width / 2
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6 * overlay.s
            color: clear_press.containsMouse ? Kit.Theme.colors["dial.clear.hover.background"] : Kit.Theme.colors.background
            function contains_window_point(p) {
                if (!visible) return false
                const local = mapFromItem(null, p.x, p.y)
                return local.x >= 0 && local.y >= 0 && local.x < width && local.y < height
            }
            Kit.Icon {
                objectName: "priority-clear"
                anchors.centerIn: parent
                width: 14 * overlay.s
                height: width
                name: "trash"
                color: clear_press.containsMouse ? Kit.Theme.colors["dial.clear.hover.foreground"] : Kit.Theme.colors["muted.foreground"]
            }
            // Takes the press, so the dial below does not turn to the value under the button.
            MouseArea {
                id: clear_press
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: overlay.clear_clicked()
            }
            Kit.Tooltip {
                objectName: "priority-clear-tooltip"
                text: I18n.texts["priority.clear"]
            }
        }
    }
}
