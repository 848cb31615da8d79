import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// An element that enters when it is first shown under its element id, and again when the id
// changes: over the entrance duration (linear, or along `bezier` when that holds the curve's
// control points as QML's easing.bezierCurve takes them) it fades in and, when `drops`, moves from
// 6 × scale above its place down into it. The move is a transform: neighbours keep their place.
// The child fills the element; the element takes the child's implicit size.
Item {
    id: entrance
    required property string element_id
    property bool drops: true
    property var bezier: []
    property real progress: 0
    default property alias content: holder.data
    readonly property Item item: holder.children.length > 0 ? holder.children[0] : null
    readonly property real offset: drops ? Dropdown.drop_in_offset(progress, Kit.Theme.scale) : 0

    objectName: element_id
    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? item.implicitHeight : 0

    Item {
        id: holder
        width: entrance.width
        height: entrance.height
        opacity: Dropdown.entrance_opacity(entrance.progress)
        transform: Translate { y: -entrance.offset }
    }
    Binding { target: entrance.item; property: "width"; value: entrance.width; when: entrance.item !== null }
    Binding { target: entrance.item; property: "height"; value: entrance.height; when: entrance.item !== null }

    NumberAnimation {
        id: animation
        objectName: "entrance-animation"
        target: entrance
        property: "progress"
        from: 0
        to: 1
        duration: Dropdown.entrance_ms
        easing.type: entrance.bezier.length > 0 ? Easing.BezierSpline : Easing.Linear
        easing.bezierCurve: entrance.bezier
    }
    Component.onCompleted: animation.restart()
    onElement_idChanged: animation.restart()
}
