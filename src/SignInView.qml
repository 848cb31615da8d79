import QtQuick
import Vuro.Kit as Kit
import Vuro.App

Rectangle {
    id: page
    required property SignIn model
    objectName: "sign-in-page"
    color: Kit.Theme.colors.background

    Column {
        anchors.centerIn: parent
        spacing: Kit.Theme.text_size * 1.5

        VuroLogo {
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 56 * Kit.Theme.scale
        }
        Kit.Label {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.texts["auth.title"]
            horizontalAlignment: Text.AlignHCenter
            style: Kit.Theme.fonts.display
            lineHeightMode: Text.FixedHeight
            lineHeight: Kit.Theme.fonts.display_line_height
        }
        Kit.Label {
            objectName: "subtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.texts["auth.subtitle"]
            muted: true
        }
        Kit.Button {
            objectName: "sign-in"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.texts["auth.sign_in"]
            emphasised: true
            busy: page.model.busy
            onClicked: page.model.sign_in()
        }
        Kit.Label {
            objectName: "status"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.model.status.length > 0
            text: page.model.status
            style: Kit.Theme.fonts.small
            muted: true
        }
    }
}
