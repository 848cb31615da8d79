pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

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
        onTriggered: shell_view.model.frame()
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
                visible: shell_view.model.route_kind === ShellRoute.Project && shell_view.model.board_slug === slug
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

        // The dashboard while its route shows, made the first time; its page file takes the
        // dashboard as it is made.
        Loader {
            objectName: "dashboard-host"
            anchors.fill: parent
            readonly property bool shown: shell_view.model.route_kind === ShellRoute.Dashboard
            readonly property Dashboard dashboard: shown ? shell_view.model.dashboard : null
            function load() {
                if (dashboard !== null) setSource(Qt.resolvedUrl("dashboard/DashboardPage.qml"), { model: dashboard })
                else source = ""
            }
            onShownChanged: if (shown) shell_view.model.ensure_dashboard()
            onDashboardChanged: load()
            Component.onCompleted: {
                if (shown) shell_view.model.ensure_dashboard()
                load()
            }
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
