import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// The mark of a done column in its header, with its tooltip (loaded only for a done column).
Kit.Icon {
    property string column_id
    objectName: "done-" + column_id
    name: "circle-check"
    width: 16 * Kit.Theme.scale
    height: width
    color: Appearance.green
    Kit.Tooltip { text: I18n.texts["board.done_mark"] }
}
