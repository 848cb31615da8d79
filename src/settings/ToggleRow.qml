import QtQuick
import Vuro.Kit as Kit

// A settings row whose control is a switch. The switch shows `checked` as its owner binds it and
// reports the state asked for through toggled(); `switch_name` is the switch's objectName.
//
//   ToggleRow {
//       label: I18n.texts["settings.low_vision"]; hint: ...
//       switch_name: "low-vision"; checked: section.low_vision
//       onToggled: (on) => section.set_low_vision(on)
//   }
SettingsRow {
    id: toggle_row
    property bool checked: false
    property string switch_name
    signal toggled(bool on)

    Kit.Switch {
        objectName: toggle_row.switch_name
        checked: toggle_row.checked
        controlled: true
        enabled: toggle_row.enabled
        onToggled: (on) => toggle_row.toggled(on)
    }
}
