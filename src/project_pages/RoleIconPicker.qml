pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// The icon picker of a role form: one button per icon name in the given order, with the ids
// "{prefix}-{name}", each showing the role icon the name maps to. The chosen one (the same name,
// exactly) is filled with `chosen_fill`; the others draw their icon in `tint`.
Flow {
    id: picker
    property string prefix
    property var icons: []
    property string current
    property color tint: Kit.Theme.colors["primary.background"]
    property color chosen_fill: tint
    property color chosen_text: Kit.Theme.colors["primary.foreground"]
    property bool editable: true
    // The icon each name shows, in the order of `icons` (the form's icon_sources); the name itself
    // where it has none.
    property var icon_sources: []
    signal picked(string icon)
    readonly property real s: Kit.Theme.scale

    spacing: 0.375 * Kit.Theme.text_size

    Repeater {
        model: picker.icons
        Kit.SmallButton {
            id: button
            required property string modelData
            required property int index
            readonly property bool chosen: modelData === picker.current
            objectName: picker.prefix + "-" + modelData
            small: true
            width: 32 * picker.s
            height: 32 * picker.s
            enabled: picker.editable
            icon: picker.icon_sources[index] ?? modelData
            text_color: chosen ? picker.chosen_text : picker.tint
            base_color: chosen ? picker.chosen_fill : "transparent"
            hover_color: chosen ? picker.chosen_fill : Kit.Theme.with_opacity(picker.tint, 0.12)
            onClicked: picker.picked(modelData)
        }
    }
}
