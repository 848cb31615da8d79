pragma ComponentBehavior: Bound
import QtQuick
import Vuro.ProjectPages

// The agents page's list: one row per agent, in the list's order; a row's edit button asks the
// page's view to open the editor.
Column {
    id: list
    property AgentsPage page: null
    signal edit_requested(int agent_index)

    objectName: "agents-list"
    Repeater {
        model: list.page ? list.page.rows : null
        delegate: AgentRowView {
            width: list.width
            can_manage: list.page ? list.page.can_manage : false
            onVacation_requested: (agent_id, on) => list.page.set_vacation(agent_id, on)
            onEdit_requested: (agent_index) => list.edit_requested(agent_index)
            onRemove_requested: (agent_id) => list.page.ask_remove(agent_id)
        }
    }
}
