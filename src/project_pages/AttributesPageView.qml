import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell
import Vuro.Task
import Vuro.ProjectPages

// The project's attributes page as the shell shows it: the page frame with the title and, for
// those who manage attributes, "attribute-add", which opens the attribute dialog; the body is the
// rows in the service's order, "attributes.empty", the load's error text, or four skeletons.
Item {
    id: view
    required property AttributesPage page

    objectName: "attributes-page"

    ProjectPageFrame {
        id: frame
        anchors.fill: parent
        title: I18n.texts["nav.attributes"]
        action: view.page.can_manage ? add_action : null
        body: view.page.load_state.ready ? (view.page.rows.count > 0 ? list_body : empty_body)
                                         : view.page.load_state.failed ? failed_body : loading_body
    }

    // The frame makes its action and body in contexts of its own: they are wired here.
    Component {
        id: add_action
        Kit.Button {
            objectName: "attribute-add"
            pill: true
            emphasised: true
            icon: "plus"
            text: I18n.texts["attributes.new"]
        }
    }
    Connections {
        target: frame.action_item as Kit.Button
        function onClicked() { view.open_dialog("") }
    }

    Component {
        id: list_body
        AttributesPageList {}
    }
    Binding { target: frame.body_item as AttributesPageList; property: "page"; value: view.page }
    Connections {
        target: frame.body_item as AttributesPageList
        function onEdit_requested(id: string) { view.open_dialog(id) }
        function onDelete_requested(id: string) { view.page.ask_delete(id) }
    }

    Component {
        id: empty_body
        Text {
            objectName: "attributes-empty"
            textFormat: Text.PlainText
            text: I18n.texts["attributes.empty"]
            font: Kit.Theme.fonts.small
            color: Kit.Theme.colors["muted.foreground"]
        }
    }

    Component {
        id: failed_body
        Text {
            objectName: "attributes-failed"
            textFormat: Text.PlainText
            text: I18n.texts["common.error"]
            font: Kit.Theme.fonts.body
            color: Kit.Theme.colors.foreground
        }
    }

    Component {
        id: loading_body
        Column {
            objectName: "attributes-loading"
            spacing: 0.5 * Kit.Theme.text_size
            Repeater {
                model: 4
                Kit.Skeleton {
                    required property int index
                    objectName: "attributes-skeleton-" + index
                    width: parent.width
                    height: 44 * Kit.Theme.scale
                }
            }
        }
    }

    // The dialog of a new attribute (id "") or of the attribute with this id; its form goes with it.
    function open_dialog(id: string) {
        const form = view.page.open_form(id)
        if (!form) return
        const dialog = attribute_dialog.createObject(view, {"form": form}) as AttributeDialog
        if (!dialog) {
            view.page.drop_form(form)
            return
        }
        view.page.drop_form_with(form, dialog)
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }
    Component {
        id: attribute_dialog
        AttributeDialog {}
    }
}
