pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit

// One row of the activity: a 28 px lead column (an icon bubble or an avatar, centred) and the
// content column taking the rest of the width.
Item {
    id: row
    default property alias content: column.data
    property alias lead: lead_box.data
    property real spacing: 0.375 * Kit.Theme.text_size
    // Without a lead the content takes the whole width (replies inside a thread).
    property bool has_lead: true
    // Space above the content column (already scaled).
    property real top_padding: 0
    readonly property real s: Kit.Theme.scale
    implicitHeight: Math.max(lead_box.height, column.y + column.implicitHeight)

    Item {
        id: lead_box
        visible: row.has_lead
        width: row.has_lead ? 28 * row.s : 0
        height: childrenRect.height
    }
    Column {
        id: column
        x: row.has_lead ? lead_box.width + 0.75 * Kit.Theme.text_size : 0
        y: row.top_padding
        width: row.width - x
        spacing: row.spacing
    }
}
