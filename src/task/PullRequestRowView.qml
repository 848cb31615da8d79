pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// One pull request of the section: the state icon, the title and label, the description, the
// meta line (repository, branch, age, diff), the blocker line, and on the right the state badge
// (a menu for pull requests kept by hand) over the merge, mark-merged and menu buttons.
Column {
    id: row
    required property PullRequestSection section
    required property string row_id
    required property string element_id
    required property string heading
    required property int state
    required property string icon
    required property string state_label
    required property string title
    required property bool title_muted
    required property string label
    required property bool has_description
    required property string description
    required property bool has_repository
    required property string repository
    required property bool has_branch
    required property string branch
    required property string age
    required property bool has_status
    required property string additions
    required property string deletions
    required property string blocker
    required property bool blocker_danger
    required property bool merge_offered
    required property bool merge_enabled
    required property bool mark_offered
    required property bool state_menu
    signal merge_requested(string id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color muted: Kit.Theme.colors["muted.foreground"]
    readonly property color primary: Kit.Theme.colors["primary.background"]
    // Open and unrecognised look alike; merged is green; closed is muted.
    readonly property color holder_fill: state === 1 ? Kit.Theme.with_opacity(Appearance.green, 0.16)
        : state === 2 ? Kit.Theme.colors["muted.background"] : Kit.Theme.with_opacity(primary, 0.14)
    readonly property color icon_color: state === 1 ? Appearance.green : state === 2 ? muted : primary
    readonly property color badge_text: state === 1 ? Kit.Theme.colors.foreground : icon_color

    // The group's heading, on the group's first row.
    Rectangle {
        visible: row.heading.length > 0
        width: row.width
        height: visible ? heading_text.implicitHeight : 0
        color: Kit.Theme.colors["muted.background"]
        Text {
            id: heading_text
            textFormat: Text.PlainText
            topPadding: 0.375 * row.rem
            bottomPadding: 0.375 * row.rem
            leftPadding: row.rem
            text: row.heading
            color: row.muted
            font: Kit.Theme.fonts.meta_strong
        }
    }
    Item {
        objectName: row.element_id
        width: row.width
        height: Math.max(text_column.implicitHeight, trailing.implicitHeight) + 1.5 * row.rem
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Kit.Theme.colors.border }

        Rectangle {
            id: holder
            x: row.rem
            y: 0.75 * row.rem
            width: 26 * row.s
            height: 26 * row.s
            radius: width / 2
            color: row.holder_fill
            Kit.Icon {
                anchors.centerIn: parent
                width: 14 * row.s
                height: 14 * row.s
                name: row.icon
                color: row.icon_color
            }
        }
        Column {
            id: text_column
            x: holder.x + holder.width + 0.75 * row.rem
            y: 0.75 * row.rem
            width: trailing.x - x - 0.75 * row.rem
            spacing: 0.25 * row.rem
            Row {
                width: parent.width
                spacing: 0.5 * row.rem
                Text {
                    textFormat: Text.PlainText
                    width: Math.min(implicitWidth, parent.width - label_text.implicitWidth - parent.spacing)
                    elide: Text.ElideRight
                    text: row.title
                    color: row.title_muted ? row.muted : Kit.Theme.colors.foreground
                    font: Kit.Theme.fonts.subheading
                }
                Text {
                    id: label_text
                    textFormat: Text.PlainText
                    anchors.baseline: parent.children[0].baseline
                    text: row.label
                    color: row.muted
                    font: Kit.Theme.fonts.mono_badge
                }
            }
            Text {
                visible: row.has_description
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 1.4
                text: row.description
                color: row.muted
                font: Kit.Theme.fonts.detail
            }
            // One line, items centred on it. The diff keeps its width and the age gives way
            // first (it elides); the repository and the branch share what is left and elide down
            // to an ellipsis. A present repository keeps its place even when empty (its gap). Only
            // a line too short for even their ellipses leaves out the repository, then the branch.
            Row {
                id: meta
                objectName: row.element_id + "-meta"
                width: parent.width
                // As tall as the tallest item shown; a positioner alone leaves items it skips out.
                height: Math.max(repository.visible ? repository.implicitHeight : 0,
                                 branch.visible ? branch.height : 0,
                                 age.implicitHeight,
                                 diff.visible ? diff.implicitHeight : 0)
                spacing: 0.75 * row.rem
                readonly property real branch_padding: 12 * row.s
                readonly property real room: width - (row.has_status ? diff.implicitWidth : 0)
                // The age and the diff: the gaps of the line before the branch and repository join.
                readonly property int base_items: 1 + (row.has_status ? 1 : 0)
                readonly property real repository_natural: repository.implicitWidth
                readonly property real branch_natural: branch_text.implicitWidth + branch_padding
                // The least each keeps: its whole text when shorter than an ellipsis, else the
                // ellipsis; an empty repository 1 px, as a positioner skips an item of no width.
                readonly property real repository_least: Math.max(1, Math.min(repository_natural,
                                                                              Math.ceil(meta_ellipsis.advanceWidth)))
                readonly property real branch_least: Math.min(branch_text.implicitWidth, Math.ceil(branch_ellipsis.advanceWidth))
                                                     + branch_padding
                readonly property bool keeps_branch: row.has_branch && room - base_items * spacing - branch_least >= 0
                readonly property real branch_taken: keeps_branch ? branch_least + spacing : 0
                readonly property bool keeps_repository: row.has_repository
                    && room - base_items * spacing - branch_taken - repository_least >= 0
                readonly property real gaps: (base_items - 1 + (keeps_branch ? 1 : 0) + (keeps_repository ? 1 : 0)) * spacing
                readonly property real least: (keeps_repository ? repository_least : 0) + (keeps_branch ? branch_least : 0)
                readonly property real age_width: Math.min(age.implicitWidth, Math.max(0, room - gaps - least))
                readonly property real free: Math.max(0, room - gaps - age_width)
                readonly property real repository_width: !keeps_repository ? 0 : Math.max(repository_least,
                    Math.min(repository_natural, Math.max(free / 2, free - branch_natural),
                             free - (keeps_branch ? branch_least : 0)))
                readonly property real branch_width: !keeps_branch ? 0
                    : Math.max(branch_least, Math.min(branch_natural, free - repository_width))
                TextMetrics { id: meta_ellipsis; font: Kit.Theme.fonts.meta; text: "…" }
                TextMetrics { id: branch_ellipsis; font: Kit.Theme.fonts.mono_small; text: "…" }
                Text {
                    id: repository
                    objectName: row.element_id + "-repository"
                    visible: meta.keeps_repository
                    anchors.verticalCenter: parent.verticalCenter
                    width: meta.repository_width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: row.repository
                    color: row.muted
                    font: Kit.Theme.fonts.meta
                }
                Rectangle {
                    id: branch
                    objectName: row.element_id + "-branch"
                    visible: meta.keeps_branch
                    anchors.verticalCenter: parent.verticalCenter
                    width: meta.branch_width
                    height: branch_text.implicitHeight + 2 * row.s
                    radius: 5 * row.s
                    color: Kit.Theme.colors["muted.background"]
                    Text {
                        id: branch_text
                        anchors.centerIn: parent
                        width: Math.max(0, parent.width - meta.branch_padding)
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: row.branch
                        color: Kit.Theme.colors.foreground
                        font: Kit.Theme.fonts.mono_small
                    }
                }
                Text {
                    id: age
                    objectName: row.element_id + "-age"
                    anchors.verticalCenter: parent.verticalCenter
                    width: meta.age_width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    text: row.age
                    color: row.muted
                    font: Kit.Theme.fonts.meta
                }
                Row {
                    id: diff
                    objectName: row.element_id + "-diff"
                    visible: row.has_status
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.25 * row.rem
                    Text {
                        textFormat: Text.PlainText
                        text: row.additions
                        color: Appearance.green
                        font: Kit.Theme.fonts.mono_small
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: row.deletions
                        color: Kit.Theme.colors["danger.background"]
                        font: Kit.Theme.fonts.mono_small
                    }
                }
            }
            Row {
                objectName: row.element_id + "-blocker"
                visible: row.blocker.length > 0
                width: parent.width
                spacing: 0.375 * row.rem
                readonly property color tone: row.blocker_danger ? Kit.Theme.colors["danger.background"] : row.muted
                Kit.Icon {
                    width: 14 * row.s
                    height: 14 * row.s
                    name: "triangle-alert"
                    color: parent.tone
                }
                Text {
                    width: parent.width - 14 * row.s - parent.spacing
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: row.blocker
                    color: parent.tone
                    font: Kit.Theme.fonts.detail
                }
            }
        }
        Column {
            id: trailing
            x: parent.width - width - row.rem
            y: 0.75 * row.rem
            spacing: 0.5 * row.rem
            // The badge: a label, or the trigger of the state menu for one kept by hand.
            Item {
                anchors.right: parent.right
                width: row.state_menu ? state_popover.implicitWidth : badge.width
                height: row.state_menu ? state_popover.implicitHeight : badge.height
                Rectangle {
                    id: badge
                    visible: !row.state_menu
                    width: badge_row.implicitWidth + 20 * row.s
                    height: badge_row.implicitHeight + 6 * row.s
                    radius: height / 2
                    color: row.holder_fill
                    Row {
                        id: badge_row
                        anchors.centerIn: parent
                        Text {
                            textFormat: Text.PlainText
                            text: row.state_label
                            color: row.badge_text
                            font: Kit.Theme.fonts.meta_strong
                        }
                    }
                }
                MenuPopover {
                    id: state_popover
                    objectName: "pull-request-state-" + row.row_id
                    visible: row.state_menu
                    anchors.right: parent.right
                    menu_id: objectName
                    onBuild: (menu) => row.section.fill_state_menu(menu, row.row_id)
                    // The trigger: the popover opens on its clicked().
                    Rectangle {
                        id: state_trigger
                        signal clicked()
                        implicitWidth: menu_row.implicitWidth + 20 * row.s
                        implicitHeight: menu_row.implicitHeight + 6 * row.s
                        radius: height / 2
                        color: row.holder_fill
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: state_trigger.clicked()
                        }
                        Row {
                            id: menu_row
                            anchors.centerIn: parent
                            spacing: 0.25 * row.rem
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.state_label
                                color: row.badge_text
                                font: Kit.Theme.fonts.meta_strong
                            }
                            Kit.Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 13 * row.s
                                height: 13 * row.s
                                name: "chevron-down"
                                color: row.badge_text
                            }
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 0.25 * row.rem
                Kit.Button {
                    objectName: "pull-request-merge-" + row.row_id
                    visible: row.merge_offered
                    enabled: row.merge_enabled
                    implicitHeight: 28 * row.s
                    side_padding: 10 * row.s
                    icon: "git-merge"
                    text: I18n.texts["task.pull_requests.merge"]
                    onClicked: row.merge_requested(row.row_id)
                }
                Kit.Button {
                    objectName: "pull-request-mark-" + row.row_id
                    visible: row.mark_offered
                    implicitHeight: 28 * row.s
                    side_padding: 10 * row.s
                    text: I18n.texts["task.pull_requests.mark_merged"]
                    onClicked: row.section.mark_merged(row.row_id)
                }
                MenuPopover {
                    objectName: "pull-request-menu-" + row.row_id
                    menu_id: objectName
                    onBuild: (menu) => row.section.fill_row_menu(menu, row.row_id)
                    Kit.SmallButton { icon: "ellipsis" }
                }
            }
        }
    }
}
