pragma ComponentBehavior: Bound
import QtQuick
import Vuro.ProjectPages

// The rows of the attributes page in the service's order; the page view wires it.
Column {
    id: list
    property AttributesPage page: null
    signal edit_requested(string id)
    signal delete_requested(string id)

    objectName: "attributes-list"
    Repeater {
        model: list.page ? list.page.rows : null
        AttributePageRow {
            width: list.width
            can_manage: list.page ? list.page.can_manage : false
            onEdit_requested: (id) => list.edit_requested(id)
            onDelete_requested: (id) => list.delete_requested(id)
        }
    }
}
