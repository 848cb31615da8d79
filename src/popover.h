#pragma once

// The popover panel (PopoverPanel.qml): content in a vertical column on the kit's popover
// style, with a padding of 0.75 rem on every side, dropping in as "popover-drop-in".

namespace popover {

inline constexpr const char* drop_in_id = "popover-drop-in";

// 0.75 rem at an interface scale (1 rem is 16 logical pixels × scale).
double padding(double scale);

}  // namespace popover
