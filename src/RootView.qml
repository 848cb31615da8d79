import QtQuick
import Vuro.App

// Loaders here make inline components in a context of their own, which Qt 6.4 refuses for bound
// components (ComponentBehavior: Bound); the few lines inside them that read this file's ids are
// marked for the linter.

// The page the root chooses: sign-in, updating or the shell. The shell's view comes from the
// shell's own module, named by the root, so this module does not import it.
Item {
    id: view
    required property AppRoot root_model

    Loader {
        anchors.fill: parent
        objectName: "page-loader"
        sourceComponent: view.root_model.page === AppRoot.SignIn ? sign_in_page
                       : view.root_model.page === AppRoot.Updating ? updating_page : null
    }
    Component {
        id: sign_in_page
        SignInView { model: view.root_model.sign_in } // qmllint disable unqualified
    }
    Component {
        id: updating_page
        UpdatingView { model: view.root_model.updating_page } // qmllint disable unqualified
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
