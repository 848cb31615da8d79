pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The content of the members page's invitation dialog: the link once one is made (with
// "invite-copy"), the explanation, the e-mail field, the error line and the footer with
// "invite-close" and "invite-make". The dialog around it (title, width) is the opener's; Close
// asks it to close.
//
//   Kit.Dialog { id: dialog; InvitePeopleView { invite: page.new_invite(); onClose_requested: dialog.close() } }
Column {
    id: view
    required property InvitePeople invite
    property string email_placeholder
    signal close_requested()
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "invite-people"
    spacing: 0.75 * rem

    Rectangle {
        id: link_box
        objectName: "invite-link-box"
        visible: view.invite.link.length > 0
        width: view.width
        height: Math.max(link_text.implicitHeight, copy_button.implicitHeight) + view.rem
        radius: 10 * view.s
        color: Kit.Theme.colors["muted.background"]

        Text {
            id: link_text
            objectName: "invite-link"
            textFormat: Text.PlainText
            anchors { left: parent.left; leftMargin: 0.5 * view.rem; right: copy_button.left; rightMargin: 0.5 * view.rem; verticalCenter: parent.verticalCenter }
            text: view.invite.link
            font: Kit.Theme.fonts.mono_meta
            color: Kit.Theme.colors.foreground
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        Kit.Button {
            id: copy_button
            objectName: "invite-copy"
            anchors { right: parent.right; rightMargin: 0.5 * view.rem; verticalCenter: parent.verticalCenter }
            text: I18n.texts["members.copy_link"]
            onClicked: view.invite.copy_link()
        }
    }

    Kit.Label {
        objectName: "invite-hint"
        width: view.width
        text: I18n.texts["members.invite_hint"]
        color: Kit.Theme.colors["muted.foreground"]
        wrapMode: Text.Wrap
    }

    Column {
        width: view.width
        spacing: 0.375 * view.rem
        Kit.Label {
            text: I18n.texts["members.invite_email_label"]
            style: Kit.Theme.fonts.label
        }
        Kit.TextInput {
            objectName: "invite-email"
            width: parent.width
            placeholder: view.email_placeholder
            text: view.invite.email
            onEdited: view.invite.email = text
            onAccepted: view.invite.create()
        }
    }

    Text {
        objectName: "invite-error"
        textFormat: Text.PlainText
        visible: view.invite.error.length > 0
        width: view.width
        text: view.invite.error
        font: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["danger.background"]
        wrapMode: Text.Wrap
    }

    Row {
        anchors.right: parent.right
        spacing: 0.5 * view.rem
        Kit.Button {
            objectName: "invite-close"
            text: I18n.texts["common.close"]
            onClicked: view.close_requested()
        }
        Kit.Button {
            objectName: "invite-make"
            emphasised: true
            busy: view.invite.busy
            text: I18n.texts["members.make_link"]
            onClicked: view.invite.create()
        }
    }
}
