import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// Components here are instantiated by Loaders and popups outside this file, so they cannot be
// bound to it (ComponentBehavior: Bound fails at run time); their delegates read the outer ids.
// qmllint disable unqualified

// The dashboard: header, projects block and my tasks in the main column; agents, the inbox and
// the activity in the aside.
PageFrame {
    id: page
    required property Dashboard model
    readonly property real rem: Kit.Theme.text_size

    objectName: "dashboard"
    max_width: 1056

    function open_project_dialog() {
        page.model.open_project_form()
        project_dialog.open()
    }

    body: Component {
        Column {
            width: parent ? parent.width : 0
            spacing: 1.25 * page.rem

            // ---- Header: one row, the texts and the search field on their right; the texts
            // take what the field's fixed width leaves, both aligned at the bottom. Only where
            // that would leave the texts less than 200 px (a large scale in a small window) does
            // the field go below them, rather than the greeting vanishing.
            Item {
                id: header
                objectName: "dashboard-header"
                readonly property bool stacked: width - search_box.width - 1.5 * page.rem < 200 * page.s
                width: parent.width
                height: stacked ? header_text.implicitHeight + 0.75 * page.rem + search_box.height
                                : Math.max(header_text.implicitHeight, search_box.height)
                Column {
                    id: header_text
                    objectName: "dashboard-header-texts"
                    width: header.stacked ? parent.width : parent.width - search_box.width - 1.5 * page.rem
                    y: header.stacked ? 0 : header.height - implicitHeight
                    spacing: 0.375 * page.rem
                    Text {
                        objectName: "dashboard-date"
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: page.model.date_line
                        font: Kit.Theme.fonts.meta_strong
                        color: Kit.Theme.colors["muted.foreground"]
                    }
                    Text {
                        objectName: "dashboard-greeting"
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: page.model.greeting
                        font: Kit.Theme.fonts.page_title
                        color: Kit.Theme.colors.foreground
                    }
                    Flow {
                        objectName: "dashboard-summary"
                        width: parent.width
                        spacing: 0.25 * page.rem
                        visible: page.model.summary_state === Dashboard.Sentence
                        Repeater {
                            model: page.model.summary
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
                        visible: page.model.summary_state === Dashboard.Skeleton
                        width: 380 * page.s
                        height: 20 * page.s
                    }
                }
                // 280 px, neither growing nor shrinking.
                Kit.TextInput {
                    id: search_box
                    objectName: "dashboard-search"
                    x: parent.width - width
                    y: parent.height - height
                    width: 280 * page.s
                    height: 40 * page.s
                    font: Kit.Theme.fonts.small
                    prefix_icon: "search"
                    prefix_size: 16 * page.s
                    placeholder: I18n.texts["dashboard.search"]
                    onTextChanged: page.model.search_text = text
                }
            }

            // ---- Projects block
            Column {
                objectName: "projects-block"
                width: parent.width
                spacing: 0.625 * page.rem
                Item {
                    width: parent.width
                    height: 32 * page.s
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8 * page.s
                        Text {
                            textFormat: Text.PlainText
                            text: I18n.texts["nav.projects"]
                            font: Kit.Theme.fonts.block_title
                            color: Kit.Theme.colors.foreground
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: page.model.matching_projects > 0
                            text: page.model.matching_projects
                            font: Kit.Theme.fonts.mono_small
                            color: Kit.Theme.colors["muted.foreground"]
                        }
                    }
                    Kit.PillButton {
                        objectName: "new-project"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: I18n.texts["dashboard.new_project"]
                        onClicked: page.open_project_dialog()
                    }
                }
                Grid {
                    id: project_grid
                    width: parent.width
                    // Two cards a row where each keeps room for its name beside its badges; one
                    // where the column is narrow (a large scale in a small window).
                    columns: width - spacing >= 2 * 280 * page.s ? 2 : 1
                    spacing: 0.625 * page.rem
                    readonly property real cell_width: (width - (columns - 1) * spacing) / columns
                    Repeater {
                        model: page.model.projects_state === Dashboard.ProjectsLoading ? 4 : 0
                        delegate: Kit.Skeleton {
                            width: project_grid.cell_width
                            height: 100 * page.s
                            radius: 12 * page.s
                        }
                    }
                    Repeater {
                        model: page.model.project_rows
                        delegate: ProjectCard {
                            width: project_grid.cell_width
                            onOpened: (slug) => page.model.open_project_row(slug)
                        }
                    }
                }
                Kit.PillButton {
                    objectName: "first-project"
                    visible: page.model.projects_state === Dashboard.ProjectsFirst
                    emphasised: true
                    text: I18n.texts["dashboard.first_project"]
                    onClicked: page.open_project_dialog()
                }
                Kit.PillButton {
                    objectName: "all-projects"
                    visible: page.model.projects_toggle.length > 0
                    text: page.model.projects_toggle
                    onClicked: page.model.toggle_all_projects()
                }
            }

            // ---- My tasks
            MyTasks {
                id: my_tasks
                width: parent.width
                model: page.model
                view_top: page.body_view_top - my_tasks.y
                view_bottom: page.body_view_bottom - my_tasks.y
            }
        }
    }

    aside: Component {
        DashboardAside { dashboard: page.model }
    }

    Kit.Dialog {
        id: project_dialog
        objectName: "project-dialog"
        title: I18n.texts["dashboard.new_project"]
        width: Math.min(parent ? parent.width - 2 * page.rem : 480 * page.s, 480 * page.s)
        onClosed: page.model.close_project_form()
        // A fresh form view for every form: its fields start empty.
        Loader {
            width: project_dialog.availableWidth
            active: page.model.project_form !== null
            sourceComponent: ProjectCreateForm {
                form: page.model.project_form
                onCancelled: project_dialog.close()
            }
        }
        Connections {
            target: page.model
            // The dashboard let the form go (its project was created): the dialog closes.
            function onProject_form_changed() { if (page.model.project_form === null) project_dialog.close() }
        }
    }
}
