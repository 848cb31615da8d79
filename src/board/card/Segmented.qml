pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// A segmented control: `options` is a list of {value, label}; `changed_to` reports a pick.
Rectangle {
    id: control
    property string prefix
    property var options: []
    property int current: 0
    signal changed_to(int value)
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    radius: 10 * Kit.Theme.scale
    color: Kit.Theme.colors["secondary.background"]
    Row {
        id: row
        Repeater {
            model: control.options
            Segment {
                required property var modelData
                value: modelData.value
                label: modelData.label
                prefix: control.prefix
                current: control.current
                onPicked: (v) => control.changed_to(v)
            }
        }
    }
}
