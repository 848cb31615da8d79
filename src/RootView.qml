import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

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
