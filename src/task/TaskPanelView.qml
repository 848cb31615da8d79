import QtQuick
import Vuro.Task

// The task panel's view: the panel's content (TaskPanelBody.qml) while the panel lives. A host
// may release the panel before the view goes (an overlay closing, a board dropped); the content
// goes at the panel's last signal, so that none of its bindings reads a gone panel.
FocusScope {
    id: root
    required property TaskPanel panel
    property bool released: false
    objectName: "task-panel-view"
    focus: true

    Connections {
        target: root.panel
        function onReleased() {
            (content.item as TaskPanelBody)?.release()
            root.released = true
        }
    }
    Loader {
        id: content
        anchors.fill: parent
        focus: true
        // The content is made with its panel (also when the host sets the panel late).
        readonly property TaskPanel shown_panel: root.released ? null : root.panel
        function load() {
            if (shown_panel !== null) setSource(Qt.resolvedUrl("TaskPanelBody.qml"), { panel: shown_panel })
            else source = ""
        }
        onShown_panelChanged: load()
        Component.onCompleted: load()
    }
}
