pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The task's properties: assignees, dates, priority, attributes. Wide: the assignee summary
// (cards), then a section with a heading over each other property, 1.5 rem apart. Compact: the
// assignee pills, then one wrapping line of dates, priority and attributes, over a bottom
// border.
Item {
    id: properties
    required property TaskPanel panel
    property bool wide: false
    // The zen view's properties also sum up the task's pull requests.
    property bool shows_pull_requests: false
    signal new_attribute_requested()
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property int assignee_count: panel.assignees.count + panel.folded_assignees.count
    objectName: wide ? "task-properties-wide" : "task-properties"
    implicitHeight: stack.implicitHeight

    component Heading: Text {
        textFormat: Text.PlainText
        color: Kit.Theme.colors["muted.foreground"]
        font: Kit.Theme.fonts.meta_strong
    }
    // A heading over its row, 0.5 rem apart (wide only).
    component Section: Column {
        property alias heading: section_heading.text
        width: properties.width
        spacing: 0.5 * properties.rem
        Heading { id: section_heading }
    }

    // Compact: under the bottom padding, a 1 px border.
    Rectangle {
        objectName: "task-properties-border"
        visible: !properties.wide
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Kit.Theme.colors.border
    }

    Column {
        id: stack
        width: properties.width
        spacing: properties.wide ? 1.5 * properties.rem : 0.625 * properties.rem
        bottomPadding: properties.wide ? 0 : properties.rem

        // Compact: the assignee picker.
        Column {
            visible: !properties.wide
            width: parent.width
            spacing: 0.375 * properties.rem
            Flow {
                objectName: "task-assignees"
                width: parent.width
                spacing: 0.5 * properties.rem
                Repeater {
                    model: properties.wide ? null : properties.panel.assignees
                    AssigneePill {
                        panel: properties.panel
                    }
                }
                FoldedAssignees {
                    visible: properties.panel.folded_assignees.count > 0
                    panel: properties.panel
                }
                AddAssigneeButton {
                    panel: properties.panel
                    // The picker's limit is 3 in the medium layout, 2 in the narrow one.
                    label: properties.assignee_count === 0 ? I18n.texts["task.assign_first"]
                        : properties.panel.layout === 1 ? I18n.texts["task.assign"] : ""
                }
            }
            Text {
                objectName: "task-assign-hint"
                textFormat: Text.PlainText
                visible: properties.assignee_count === 0 && properties.panel.can_assign
                width: parent.width
                wrapMode: Text.Wrap
                text: I18n.texts["task.assign_hint"]
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.detail
            }
        }

        // Wide: the summary of the assignees.
        Column {
            objectName: "task-assignees-summary"
            visible: properties.wide
            width: parent.width
            spacing: 0.375 * properties.rem
            Item {
                width: parent.width
                height: assignees_heading.implicitHeight
                Heading {
                    id: assignees_heading
                    text: I18n.texts["task.assignees"] + (properties.assignee_count > 0 ? " · " + properties.assignee_count : "")
                }
                Heading {
                    anchors.right: parent.right
                    visible: properties.panel.working_count > 0
                    color: Appearance.green
                    text: I18n.fill(I18n.texts["task.agents_working"], {"count": properties.panel.working_count})
                }
            }
            Repeater {
                model: properties.wide ? properties.panel.assignees : null
                AssigneeCard {
                    width: properties.width
                    panel: properties.panel
                }
            }
            AddAssigneeButton {
                panel: properties.panel
                label: I18n.texts["task.assign"]
            }
        }

        // Wide: dates, priority and attributes, each under its heading. The rows are one instance
        // each, which the layout puts in its section (wide) or on the compact line.
        Section {
            visible: properties.wide
            heading: I18n.texts["task.dates"]
            Item { id: wide_dates; width: parent.width; height: dates.height }
        }
        Section {
            visible: properties.wide
            heading: I18n.texts["task.priority"]
            // A wrapping row; chip and clear button are of one height, so nothing needs centring.
            Flow {
                width: parent.width
                spacing: 0.5 * properties.rem
                Item { id: wide_priority; width: chip.width; height: chip.height }
                Kit.SmallButton {
                    objectName: "task-priority-clear"
                    visible: properties.panel.can_priority && properties.panel.priority > 0
                    small: true
                    icon: "trash"
                    text: I18n.texts["priority.clear"]
                    onClicked: properties.panel.clear_priority()
                }
            }
        }
        Section {
            visible: properties.wide
            heading: I18n.texts["task.attributes"]
            Item { id: wide_attributes; width: parent.width; height: attributes.height }
        }

        PullRequestChip {
            readonly property var summary: properties.panel.pull_request_summary
            visible: properties.shows_pull_requests && summary.label !== undefined
            icon: summary.icon ?? "git-pull-request"
            state_value: summary.state ?? 0
            label: summary.label ?? ""
            others: summary.others ?? 0
        }

        // Compact: one wrapping line, no headings and no clear button.
        Flow {
            visible: !properties.wide
            width: parent.width
            spacing: 0.375 * properties.rem
            Item { id: compact_dates; width: dates.width; height: dates.height }
            Item {
                id: compact_priority
                visible: properties.panel.can_priority || properties.panel.priority > 0
                width: chip.width
                height: chip.height
            }
            Item { id: compact_attributes; width: attributes.width; height: attributes.height }
        }

    }

    DatesRow {
        id: dates
        parent: properties.wide ? wide_dates : compact_dates
        panel: properties.panel
        stretched: properties.wide
        width: properties.wide ? properties.width : undefined
    }
    PriorityChip {
        id: chip
        parent: properties.wide ? wide_priority : compact_priority
        panel: properties.panel
    }
    AttributesRow {
        id: attributes
        parent: properties.wide ? wide_attributes : compact_attributes
        width: properties.wide ? properties.width : undefined
        panel: properties.panel
        onNew_attribute_requested: properties.new_attribute_requested()
    }
}
