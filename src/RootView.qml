import QtQuick
import Vuro.App
import Vuro.Shell

// Loaders here make inline components in a context of their own, which Qt 6.4 refuses for bound
// components (ComponentBehavior: Bound); the few lines inside them that read this file's ids are
// marked for the linter.

// The page the root chooses: sign-in, updating or the shell.
Item {
    id: view
    required property AppRoot root_model

    Loader {
        anchors.fill: parent
        objectName: "page-loader"
        sourceComponent: view.root_model.page === AppRoot.SignIn ? sign_in_page
                       : view.root_model.page === AppRoot.Updating ? updating_page : shell_page
    }
    Component {
        id: sign_in_page
        SignInView { model: view.root_model.sign_in } // qmllint disable unqualified
    }
    Component {
        id: updating_page
        UpdatingView { model: view.root_model.updating_page } // qmllint disable unqualified
    }
    Component {
        id: shell_page
        // The root's C++ type lives in Vuro.App, which cannot import Vuro.Shell back (the module
        // import would be circular), so the linter does not know the type of this property.
        ShellView { model: view.root_model.shell } // qmllint disable type unqualified
    }
}
