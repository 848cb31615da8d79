pragma ComponentBehavior: Bound
import QtQuick
import Vuro.ProjectPages

// The members page's list: as high as all rows, while the list inside covers only the part of it
// in sight (`view_top`..`view_bottom`, in this item's coordinates), so only those rows are made.
Item {
    id: list_box
    property MembersShellPage page: null
    property real row_height: 0
    property real view_top: 0
    property real view_bottom: 0
    readonly property real shown_top: Math.max(0, Math.min(view_top, implicitHeight))
    readonly property real shown_bottom: Math.max(shown_top, Math.min(view_bottom, implicitHeight))

    objectName: "members-list"
    implicitHeight: rows.count * row_height

    ListView {
        id: rows
        y: list_box.shown_top
        width: parent.width
        height: Math.max(1, list_box.shown_bottom - list_box.shown_top)
        interactive: false
        // A filter takes rows out and puts others in: their delegates are reused, not made anew.
        reuseItems: true
        contentY: list_box.shown_top
        model: list_box.page ? list_box.page.rows : null
        delegate: MemberRowView {
            width: rows.width
            height: list_box.row_height
            onRemove_requested: (membership_id) => list_box.page.ask_remove(membership_id)
        }
    }
}
