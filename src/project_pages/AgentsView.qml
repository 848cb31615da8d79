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
    objectName: "agents-page"

    ProjectPageFrame {
        id: frame
        anchors.fill: parent
        title: I18n.texts["nav.agents"]
        action: web_action
        body: view.page.load_state.ready ? (view.page.empty ? empty_body : list_body)
                                         : view.page.load_state.failed ? failed_body : loading_body
    }

    // The frame makes its action and body in contexts of its own: they are wired here.
    Component {
        id: web_action
        Kit.Button {
            objectName: "agents-web"
            pill: true
            icon: "external-link"
            text: I18n.texts["agents.set_up_on_web"]
        }
    }
    Connections {
        target: frame.action_item as Kit.Button
        function onClicked() { view.page.open_web() }
    }

    Component {
        id: list_body
        AgentsListBody {}
    }
    Binding { target: frame.body_item as AgentsListBody; property: "page"; value: view.page }
    Connections {
        target: frame.body_item as AgentsListBody
        function onEdit_requested(agent_index: int) {
            const editor = view.page.open_editor(agent_index)
            if (!editor) return
            const dialog = editor_dialog.createObject(view, {editor: editor, page: view.page}) as AgentEditorDialog
            dialog?.open()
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
            spacing: 0.5 * Kit.Theme.text_size
            Repeater {
                model: 3
                Kit.Skeleton {
                    required property int index
                    objectName: "agents-skeleton-" + index
                    width: parent.width
                    height: 52 * Kit.Theme.scale
                }
            }
        }
    }

    Component {
        id: editor_dialog
        AgentEditorDialog {}
    }
}
