import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// The signed-in shell; its main area stays empty until the shell's views are built.
Rectangle {
    required property Shell model
    objectName: "shell"
    color: Kit.Theme.colors.background
    Item {
        objectName: "shell-main-area"
        anchors.fill: parent
    }
}
