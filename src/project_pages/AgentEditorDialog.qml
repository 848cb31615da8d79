import QtQuick
import Vuro.Kit as Kit
import Vuro.ProjectPages

// The agent editor's dialog; the editor goes back to the page when the dialog goes.
Kit.Dialog {
    id: dialog
    required property AgentEditor editor
    required property AgentsPage page
    objectName: "agent-editor-dialog"
    title: dialog.editor.title
    width: 600 * Kit.Theme.scale
    onClosed: destroy()
    Component.onDestruction: dialog.page.drop_editor(dialog.editor)
    AgentEditorView {
        width: dialog.availableWidth
        editor: dialog.editor
        onCancel_requested: dialog.close()
    }
}
