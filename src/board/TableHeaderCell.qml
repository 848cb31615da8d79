pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// One column title of the table's header; a click on a sortable one sorts the rows by it, and
// the sorting column shows the direction.
Item {
    id: cell
    required property BoardView view
    // A row of the view's table columns: the sort key (0: not sortable), the title's text key
    // and the width before the scale (0: the rest of the row, `fill_width`).
    required property int sort_key
    required property string label_key
    required property real cell_width
    property real fill_width
    readonly property real s: Kit.Theme.scale
    width: cell_width > 0 ? cell_width * s : fill_width
    objectName: sort_key > 0 ? "sort-" + label_key : ""
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4 * cell.s
        Kit.Label { anchors.verticalCenter: parent.verticalCenter; text: I18n.texts[cell.label_key]; muted: true }
        Kit.Icon {
            objectName: cell.objectName + "-arrow"
            anchors.verticalCenter: parent.verticalCenter
            visible: cell.sort_key > 0 && cell.view.sort_key === cell.sort_key
            name: cell.view.sort_descending ? "arrow-down" : "arrow-up"
            width: 12 * cell.s
            height: width
            color: Kit.Theme.colors["muted.foreground"]
        }
    }
    TapHandler {
        enabled: cell.sort_key > 0
        onTapped: cell.view.click_sort(cell.sort_key)
    }
}
