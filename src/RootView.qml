pragma ComponentBehavior: Bound
import QtQuick
import Vuro.App

// The page the root chooses: sign-in, updating or the shell. The shell's view comes from the
// shell's own module, named by the root, so this module does not import it.
Item {
    id: view
    required property AppRoot root_model

    Loader {
        anchors.fill: parent
        objectName: "page-loader"
        // Each page file takes its model as it is made.
        readonly property int page: view.root_model.page
        readonly property QtObject updating: view.root_model.updating_page
        function reload() {
            if (page === AppRoot.SignIn) setSource(Qt.resolvedUrl("SignInView.qml"), { model: view.root_model.sign_in })
            else if (page === AppRoot.Updating)
                setSource(Qt.resolvedUrl("UpdatingView.qml"), { model: view.root_model.updating_page })
            else source = ""
        }
        onPageChanged: reload()
        onUpdatingChanged: if (page === AppRoot.Updating) reload()
        Component.onCompleted: reload()
    }
    Loader {
        id: shell_loader
        objectName: "shell-loader"
        anchors.fill: parent
        // The shell on show: a new one (the next sign-in) loads a new view.
        readonly property QtObject shell: view.root_model.page === AppRoot.Shell ? view.root_model.shell : null
        function reload() {
            if (shell !== null) setSource(view.root_model.shell_view, { model: shell })
            else source = ""
        }
        onShellChanged: reload()
        Component.onCompleted: reload()
    }
}
