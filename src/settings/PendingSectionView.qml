import QtQuick
import Vuro.Kit as Kit
import Vuro.Settings

// A section not built in yet: a loading block under its id.
Kit.Skeleton {
    required property PendingSection section
    objectName: "section-pending-" + section.section_id
    width: parent ? parent.width : 0
    height: 240 * Kit.Theme.scale
    radius: 14 * Kit.Theme.scale
}
