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
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "attributes-page"

    PageFrame {
        anchors.fill: parent
        max_width: 880
        title: I18n.texts["nav.attributes"]
        action: view.page.can_manage ? add_action : null
        body: view.page.loaded ? (view.page.rows.count > 0 ? list_body : empty_body)
                               : view.page.failed ? failed_body : loading_body
    }

    Component {
        id: add_action
        Kit.Button {
            objectName: "attribute-add"
            pill: true
            emphasised: true
            icon: "plus"
            text: I18n.texts["attributes.new"]
            onClicked: view.open_dialog("")
        }
    }

    Component {
        id: list_body
        Column {
            objectName: "attributes-list"
            Repeater {
                model: view.page.rows
                AttributePageRow {
                    width: parent.width
                    can_manage: view.page.can_manage
                    onEdit_requested: (id) => view.open_dialog(id)
                    onDelete_requested: (id) => view.page.ask_delete(id)
                }
            }
        }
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
            spacing: 0.5 * view.rem
            Repeater {
                model: 4
                Kit.Skeleton {
                    required property int index
                    objectName: "attributes-skeleton-" + index
                    width: parent.width
                    height: 44 * view.s
                }
            }
        }
    }

    // The dialog of a new attribute (id "") or of the attribute with this id.
    function open_dialog(id: string) {
        const form = view.page.open_form(id)
        if (!form) return
        const dialog = attribute_dialog.createObject(view, {"form": form}) as AttributeDialog
        if (!dialog) {
            view.page.drop_form(form)
            return
        }
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }
    Component {
        id: attribute_dialog
        AttributeDialog {
            id: dialog
            Component.onDestruction: view.page.drop_form(dialog.form)
        }
    }
}
