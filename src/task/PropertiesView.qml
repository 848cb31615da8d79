pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The task's properties: assignees, dates, priority, attributes. Wide: a column with a heading
// over each; compact: the assignee pills, then one wrapping line of dates, priority and
// attributes.
Column {
    id: properties
    required property TaskPanel panel
    property bool wide: false
    signal new_attribute_requested()
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: wide ? "task-properties-wide" : "task-properties"
    spacing: wide ? 1.5 * rem : 0.625 * rem
    bottomPadding: wide ? 0 : rem

    component Heading: Text {
        textFormat: Text.PlainText
        color: Kit.Theme.colors["muted.foreground"]
        font.family: Kit.Theme.font_family
        font.pixelSize: 12 * properties.s
        font.weight: Font.DemiBold
    }

    // Assignees.
    Column {
        width: parent.width
        spacing: 0.375 * properties.rem
        Item {
            visible: properties.wide
            width: parent.width
            height: assignees_heading.implicitHeight
            Heading {
                id: assignees_heading
                text: I18n.texts["task.assignees"] + (properties.panel.assignees.length > 0
                      ? " · " + (properties.panel.assignees.length + properties.panel.folded_assignees.length) : "")
            }
            Heading {
                anchors.right: parent.right
                visible: properties.panel.working_count > 0
                color: Appearance.green
                text: I18n.fill(I18n.texts["task.agents_working"], {"count": properties.panel.working_count})
            }
        }
        Flow {
            objectName: "task-assignees"
            width: parent.width
            spacing: 0.5 * properties.rem
            Repeater {
                model: properties.panel.assignees
                AssigneePill {
                    required property var modelData
                    person: modelData
                    panel: properties.panel
                }
            }
            FoldedAssignees {
                visible: properties.panel.folded_assignees.length > 0
                people: properties.panel.folded_assignees
            }
            AddAssigneeButton {
                panel: properties.panel
                label: properties.panel.assignees.length === 0 ? I18n.texts["task.assign_first"]
                       : (properties.wide || properties.panel.layout === 1) ? I18n.texts["task.assign"] : ""
            }
        }
        Text {
            objectName: "task-assign-hint"
            textFormat: Text.PlainText
            visible: !properties.wide && properties.panel.assignees.length === 0 && properties.panel.can_assign
            width: parent.width
            wrapMode: Text.Wrap
            text: I18n.texts["task.assign_hint"]
            color: Kit.Theme.colors["muted.foreground"]
            font.family: Kit.Theme.font_family
            font.pixelSize: 12.5 * properties.s
        }
    }

    Heading { visible: properties.wide; text: I18n.texts["task.dates"] }
    Flow {
        width: parent.width
        spacing: 0.375 * properties.rem
        DatesRow {
            panel: properties.panel
            stretched: properties.wide
            width: properties.wide ? parent.width : implicitWidth
        }
        Heading { visible: properties.wide; width: parent.width; text: I18n.texts["task.priority"] }
        SmallButton {
            objectName: "task-priority-chip"
            visible: properties.panel.can_priority || properties.panel.priority > 0
            enabled: properties.panel.can_priority
            small: true
            text: properties.panel.priority > 0 ? "" : I18n.texts["task.priority"]
            text_color: Kit.Theme.colors["muted.foreground"]
            tooltip: I18n.texts["task.priority"]
            PriorityBadge {
                visible: properties.panel.priority > 0
                value: properties.panel.priority
            }
            onClicked: {
                const at = mapToItem(null, 0, height)
                properties.panel.open_dial(Qt.point(at.x, at.y), Qt.size(Window.width, Window.height))
            }
        }
        SmallButton {
            objectName: "task-priority-clear"
            visible: properties.wide && properties.panel.can_priority && properties.panel.priority > 0
            small: true
            icon: "trash"
            text: I18n.texts["priority.clear"]
            onClicked: properties.panel.clear_priority()
        }
        Heading { visible: properties.wide; width: parent.width; text: I18n.texts["task.attributes"] }
        AttributesRow {
            panel: properties.panel
            onNew_attribute_requested: properties.new_attribute_requested()
        }
    }
}
