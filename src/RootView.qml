import QtQuick
import Vuro.App

// Loaders here make inline components in a context of their own, which Qt 6.4 refuses for bound
// components (ComponentBehavior: Bound); the few lines inside them that read this file's ids are
// marked for the linter.

// The page the root chooses: sign-in, updating or the shell.
Item {
    id: view
    required property AppRoot root_model

    Loader {
        id: page_loader
        anchors.fill: parent
        objectName: "page-loader"
        readonly property int page: view.root_model.page
        // The root's C++ type lives in Vuro.App, which cannot import Vuro.Shell back (the module
        // import would be circular), so the shell is an object here.
        readonly property QtObject shell: view.root_model.shell // qmllint disable type
        // The shell whose views the loader holds.
        property QtObject shown_shell: null
        // The shell's views are loaded from their file when the shell first shows, not with this
        // file: the program starts on the sign-in page while the session is restored, and its
        // first frame does not wait for the shell's views and module.
        function show() {
            if (page === AppRoot.SignIn) {
                shown_shell = null
                sourceComponent = sign_in_page
            } else if (page === AppRoot.Updating) {
                shown_shell = null
                sourceComponent = updating_page
            } else if (shown_shell !== shell) {
                shown_shell = shell
                setSource(shell_view, { model: shell })
            }
        }
        readonly property string shell_view: "qrc:/qt/qml/Vuro/Shell/ShellView.qml"
        onPageChanged: show()
        onShellChanged: if (page === AppRoot.Shell) show()
        Component.onCompleted: show()
    }
    Component {
        id: sign_in_page
        SignInView { model: view.root_model.sign_in } // qmllint disable unqualified
    }
    Component {
        id: updating_page
        UpdatingView { model: view.root_model.updating_page } // qmllint disable unqualified
    }
}
