pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The dashboard's main column: the header, the projects block and my tasks. The page makes it in
// its frame's body and sets `model` and the part in sight once it is made; until then it is empty.
Column {
    id: body
    property Dashboard model: null
    // The part of the body in sight, in the body's own coordinates (PageFrame).
    property real view_top: 0
    property real view_bottom: 0
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    signal new_project_requested()

    width: parent ? parent.width : 0

    Repeater {
        model: body.model !== null ? 1 : 0
        delegate: Column {
            width: body.width
            spacing: 1.25 * body.rem

            // ---- Header: one row, the texts and the search field on their right; the texts
            // take what the field's fixed width leaves, both aligned at the bottom. Only where
            // that would leave the texts less than 200 px (a large scale in a small window) does
            // the field go below them, rather than the greeting vanishing.
            Item {
                id: header
                objectName: "dashboard-header"
                readonly property bool stacked: width - search_box.width - 1.5 * body.rem < 200 * body.s
                width: parent.width
                height: stacked ? header_text.implicitHeight + 0.75 * body.rem + search_box.height
                                : Math.max(header_text.implicitHeight, search_box.height)
                Column {
                    id: header_text
                    objectName: "dashboard-header-texts"
                    width: header.stacked ? parent.width : parent.width - search_box.width - 1.5 * body.rem
                    y: header.stacked ? 0 : header.height - implicitHeight
                    spacing: 0.375 * body.rem
                    Text {
                        objectName: "dashboard-date"
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: body.model.date_line
                        font: Kit.Theme.fonts.meta_strong
                        color: Kit.Theme.colors["muted.foreground"]
                    }
                    Text {
                        objectName: "dashboard-greeting"
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: body.model.greeting
                        font: Kit.Theme.fonts.page_title
                        color: Kit.Theme.colors.foreground
                    }
                    Flow {
                        objectName: "dashboard-summary"
                        width: parent.width
                        spacing: 0.25 * body.rem
                        visible: body.model.summary_state === Dashboard.Sentence
                        Repeater {
                            model: body.model.summary
                            delegate: Text {
                                required property string piece_text
                                required property int tone   // Dashboard.Tone
                                textFormat: Text.PlainText
                                width: Math.min(implicitWidth, header_text.width)
                                wrapMode: Text.Wrap
                                text: piece_text
                                font.family: Kit.Theme.fonts.small.family
                                font.pixelSize: Kit.Theme.fonts.small.pixelSize
                                font.weight: tone === Dashboard.Plain ? Font.Normal : Font.DemiBold
                                color: tone === Dashboard.Danger ? Kit.Theme.colors["danger.background"]
                                     : tone === Dashboard.Strong ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                            }
                        }
                    }
                    Kit.Skeleton {
                        objectName: "dashboard-summary-skeleton"
                        visible: body.model.summary_state === Dashboard.Skeleton
                        width: 380 * body.s
                        height: 20 * body.s
                    }
                }
                // 280 px, neither growing nor shrinking.
                Kit.TextInput {
                    id: search_box
                    objectName: "dashboard-search"
                    x: parent.width - width
                    y: parent.height - height
                    width: 280 * body.s
                    height: 40 * body.s
                    font: Kit.Theme.fonts.small
                    prefix_icon: "search"
                    prefix_size: 16 * body.s
                    placeholder: I18n.texts["dashboard.search"]
                    // The model keeps the search while the page is away: a page made again
                    // shows it, and the user's edits go back to the model.
                    text: body.model.search_text
                    onEdited: body.model.search_text = text
                }
            }

            // ---- Projects block
            Column {
                objectName: "projects-block"
                width: parent.width
                spacing: 0.625 * body.rem
                Item {
                    width: parent.width
                    height: 32 * body.s
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8 * body.s
                        Text {
                            textFormat: Text.PlainText
                            text: I18n.texts["nav.projects"]
                            font: Kit.Theme.fonts.block_title
                            color: Kit.Theme.colors.foreground
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: body.model.matching_projects > 0
                            text: body.model.matching_projects
                            font: Kit.Theme.fonts.mono_small
                            color: Kit.Theme.colors["muted.foreground"]
                        }
                    }
                    Kit.PillButton {
                        objectName: "new-project"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: I18n.texts["dashboard.new_project"]
                        onClicked: body.new_project_requested()
                    }
                }
                Grid {
                    id: project_grid
                    width: parent.width
                    // Two cards a row where each keeps room for its name beside its badges; one
                    // where the column is narrow (a large scale in a small window).
                    columns: width - spacing >= 2 * 280 * body.s ? 2 : 1
                    spacing: 0.625 * body.rem
                    readonly property real cell_width: (width - (columns - 1) * spacing) / columns
                    Repeater {
                        model: body.model.projects_state === Dashboard.ProjectsLoading ? 4 : 0
                        delegate: Kit.Skeleton {
                            width: project_grid.cell_width
                            height: 100 * body.s
                            radius: 12 * body.s
                        }
                    }
                    Repeater {
                        model: body.model.project_rows
                        delegate: ProjectCard {
                            width: project_grid.cell_width
                            onOpened: (slug) => body.model.open_project_row(slug)
                        }
                    }
                }
                Kit.PillButton {
                    objectName: "first-project"
                    visible: body.model.projects_state === Dashboard.ProjectsFirst
                    emphasised: true
                    text: I18n.texts["dashboard.first_project"]
                    onClicked: body.new_project_requested()
                }
                Kit.PillButton {
                    objectName: "all-projects"
                    visible: body.model.projects_toggle.length > 0
                    text: body.model.projects_toggle
                    onClicked: body.model.toggle_all_projects()
                }
            }

            // ---- My tasks
            MyTasks {
                id: my_tasks
                width: parent.width
                model: body.model
                view_top: body.view_top - my_tasks.y
                view_bottom: body.view_bottom - my_tasks.y
            }
        }
    }
}
