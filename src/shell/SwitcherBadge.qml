import QtQuick
import Vuro.Kit as Kit

// The project badge of a row of the project switcher's menu: 20 at the interface scale.
ProjectBadge {
    size: 20 * Kit.Theme.scale
}
