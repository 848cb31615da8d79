import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell
import Vuro.ProjectPages

// The project's agents page as the shell shows it: the page frame with the title and
// "agents-web", which opens the agents' set-up on the website; the body is the list of agents,
// the empty text, the load's error text, or three skeletons. The editor of an agent opens as a
// dialog in the window's dialog slot.
Item {
    id: view
    required property AgentsPage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "agents-page"

    PageFrame {
        id: frame
        anchors.fill: parent
        max_width: 880
        title: I18n.texts["nav.agents"]
        action: web_action
        body: view.page.loaded ? (view.page.empty ? empty_body : list_body)
                               : view.page.failed ? failed_body : loading_body
    }

    Component {
        id: web_action
        Kit.Button {
            objectName: "agents-web"
            pill: true
            icon: "external-link"
            text: I18n.texts["agents.set_up_on_web"]
            onClicked: view.page.open_web()
        }
    }

    Component {
        id: list_body
        Column {
            objectName: "agents-list"
            Repeater {
                model: view.page.rows
                delegate: AgentRowView {
                    width: parent ? parent.width : 0
                    can_manage: view.page.can_manage
                    onVacation_requested: (agent_id, on) => view.page.set_vacation(agent_id, on)
                    onEdit_requested: (agent_index) => view.open_editor(agent_index)
                    onRemove_requested: (agent_id, name) => view.page.ask_remove(agent_id, name)
                }
            }
        }
    }

    Component {
        id: empty_body
        Text {
            objectName: "agents-empty"
            textFormat: Text.PlainText
            text: I18n.texts["agents.empty"]
            font: Kit.Theme.fonts.body
            color: Kit.Theme.colors["muted.foreground"]
            wrapMode: Text.Wrap
        }
    }

    Component {
        id: failed_body
        Text {
            objectName: "agents-failed"
            textFormat: Text.PlainText
            text: I18n.texts["common.error"]
            font: Kit.Theme.fonts.body
            color: Kit.Theme.colors.foreground
        }
    }

    Component {
        id: loading_body
        Column {
            objectName: "agents-loading"
            spacing: 0.5 * view.rem
            Repeater {
                model: 3
                Kit.Skeleton {
                    required property int index
                    objectName: "agents-skeleton-" + index
                    width: parent.width
                    height: 52 * view.s
                }
            }
        }
    }

    function open_editor(agent_index: int) {
        const editor = view.page.open_editor(agent_index)
        if (editor) editor_dialog.createObject(view, {editor: editor}).open()
    }

    Component {
        id: editor_dialog
        Kit.Dialog {
            id: dialog
            required property AgentEditor editor
            objectName: "agent-editor-dialog"
            title: dialog.editor.title
            width: 600 * view.s
            onClosed: destroy()
            Component.onDestruction: view.page.drop_editor(dialog.editor)
            AgentEditorView {
                width: dialog.availableWidth
                editor: dialog.editor
                onCancel_requested: dialog.close()
            }
        }
    }
}
