import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// Loaders here make inline components in a context of their own, which Qt 6.4 refuses for bound
// components (ComponentBehavior: Bound); the few lines inside them that read this file's ids are
// marked for the linter.

// The signed-in shell: the rail, its handle and the page area. Boards kept by the shell stay
// alive out of view; other pages are loaded from the component their page names.
Rectangle {
    id: shell_view
    required property Shell model
    readonly property real s: Kit.Theme.scale
    readonly property Rail rail: model.rail
    readonly property real rail_width: rail.width * s

    objectName: "shell"
    color: Kit.Theme.colors.background
    Component.onCompleted: model.attach_window(Window.window)

    FrameAnimation {
        running: shell_view.rail.animating
        onTriggered: shell_view.rail.tick()
    }

    RailView {
        id: rail_view
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: shell_view.rail_width
        shell: shell_view.model
    }

    Item {
        id: page_area
        objectName: "shell-main-area"
        anchors { left: rail_view.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        clip: true

        // The boards, most recent first; only the route's board is visible.
        Repeater {
            model: shell_view.model.boards
            delegate: Loader {
                required property string slug
                required property Page page
                objectName: "board-host-" + slug
                anchors.fill: parent
                visible: shell_view.model.route_kind === ShellRoute.Project && shell_view.model.board_slug === slug // qmllint disable unqualified
                Component.onCompleted: setSource(page.view, { page: page })
            }
        }

        Loader {
            id: page_loader
            objectName: "page-host"
            anchors.fill: parent
            readonly property Page page: shell_view.model.page
            onPageChanged: page ? setSource(page.view, { page: page }) : setSource("")
            Component.onCompleted: if (page) setSource(page.view, { page: page })
        }

        Loader {
            objectName: "dashboard-host"
            anchors.fill: parent
            active: shell_view.model.route_kind === ShellRoute.Dashboard
            onActiveChanged: if (active) shell_view.model.ensure_dashboard()
            Component.onCompleted: if (active) shell_view.model.ensure_dashboard()
            sourceComponent: shell_view.model.dashboard ? dashboard_page : null
        }
        Component {
            id: dashboard_page
            DashboardPage { model: shell_view.model.dashboard } // qmllint disable unqualified
        }
    }

    MouseArea {
        id: handle
        objectName: "rail-handle"
        x: shell_view.rail_width - 6 * shell_view.s
        width: 12 * shell_view.s
        anchors { top: parent.top; bottom: parent.bottom }
        cursorShape: Qt.SplitHCursor
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        onPositionChanged: (mouse) => {
            if (pressed) shell_view.rail.follow_drag(mapToItem(shell_view, mouse.x, mouse.y).x)
        }
        ResizeGrip {
            grip_id: "rail-grip"
            active: handle.pressed
        }
    }
}
