import QtQuick
import Vuro.Kit as Kit
import Vuro.App

Rectangle {
    id: page
    required property SignIn model
    objectName: "sign-in-page"
    color: Kit.Theme.color("background", Kit.Theme.revision)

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
            text: I18n.t("auth.title", I18n.locale)
            horizontalAlignment: Text.AlignHCenter
            font.family: "Unbounded"
            font.pixelSize: 30 * Kit.Theme.scale
            font.weight: Font.Bold
            lineHeightMode: Text.FixedHeight
            lineHeight: 38 * Kit.Theme.scale
        }
        Kit.Label {
            objectName: "subtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("auth.subtitle", I18n.locale)
            muted: true
        }
        Kit.Button {
            objectName: "sign-in"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("auth.sign_in", I18n.locale)
            emphasised: true
            busy: page.model.busy
            onClicked: page.model.sign_in()
        }
        Kit.Label {
            objectName: "status"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.model.status.length > 0
            text: page.model.status
            rem: 0.875
            muted: true
        }
    }
}
