import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// Components here are instantiated by Loaders and popups outside this file, so they cannot be
// bound to it (ComponentBehavior: Bound fails at run time); their delegates read the outer ids.
// qmllint disable unqualified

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
        SignInView { model: view.root_model.sign_in }
    }
    Component {
        id: updating_page
        UpdatingView { model: view.root_model.updating_page }
    }
    Component {
        id: shell_page
        ShellView { model: view.root_model.shell }
    }
}
