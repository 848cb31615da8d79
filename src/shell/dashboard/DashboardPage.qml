import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The dashboard: header, projects block and my tasks in the main column; agents, the inbox and
// the activity in the aside.
PageFrame {
    id: page
    required property Dashboard model
    readonly property real rem: Kit.Theme.text_size

    objectName: "dashboard"
    // A column of at most 1056 (× scale), its padding inside: 2 rem at the sides, 1.5 above and
    // below, rem being the root's 16 px, which the interface scale leaves alone.
    max_width: 1056
    margin_x: 0
    padding_x: 2 * 16
    padding_y: 1.5 * 16

    function open_project_dialog() {
        page.model.open_project_form()
        project_dialog.open()
    }

    // The frame makes the body and the aside in contexts of its own: they get the model here.
    body: Component { DashboardBody {} }
    Binding { target: page.body_item as DashboardBody; property: "model"; value: page.model }
    Binding { target: page.body_item as DashboardBody; property: "view_top"; value: page.body_view_top }
    Binding { target: page.body_item as DashboardBody; property: "view_bottom"; value: page.body_view_bottom }
    Connections {
        target: page.body_item as DashboardBody
        function onNew_project_requested() { page.open_project_dialog() }
    }

    aside: Component { DashboardAside {} }
    Binding { target: page.aside_item as DashboardAside; property: "dashboard"; value: page.model }

    Kit.Dialog {
        id: project_dialog
        objectName: "project-dialog"
        title: I18n.texts["dashboard.new_project"]
        width: Math.min(parent ? parent.width - 2 * page.rem : 480 * page.s, 480 * page.s)
        onClosed: page.model.close_project_form()
        // The name field takes the keys from the moment the dialog shows, before its entrance
        // has run.
        onAboutToShow: {
            const form = form_loader.item as ProjectCreateForm
            if (form) form.focus_name()
        }
        // A fresh form view for every form: its fields start empty.
        Loader {
            id: form_loader
            focus: true
            width: project_dialog.availableWidth
            active: page.model.project_form !== null
            sourceComponent: ProjectCreateForm {}
        }
        Binding { target: form_loader.item as ProjectCreateForm; property: "form"; value: page.model.project_form }
        Connections {
            target: form_loader.item as ProjectCreateForm
            function onCancelled() { project_dialog.close() }
        }
        Connections {
            target: page.model
            // The dashboard let the form go (its project was created): the dialog closes.
            function onProject_form_changed() { if (page.model.project_form === null) project_dialog.close() }
        }
    }
}
