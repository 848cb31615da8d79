import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The done mark of a column: a check in a circle in the green accent.
Kit.Icon {
    name: "circle-check"
    color: Appearance.green
    width: 14 * Kit.Theme.scale
    height: width
}
