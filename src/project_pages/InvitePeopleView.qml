pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The content of the members page's invitation dialog: the explanation, the e-mail field (Enter
// or Ctrl+Enter makes a link), the error line, the link box with "invite-copy" once a link is
// made, and the footer with "invite-close" and "invite-make". The dialog around it (title,
// width) is the opener's; Close asks it to close.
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
    spacing: rem

    Text {
        objectName: "invite-hint"
        textFormat: Text.PlainText
        width: view.width
        text: I18n.texts["members.invite_hint"]
        font: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["muted.foreground"]
        wrapMode: Text.Wrap
    }

    Column {
        width: view.width
        spacing: 0.375 * view.rem
        Text {
            textFormat: Text.PlainText
            text: I18n.texts["members.invite_email_label"]
            font: Kit.Theme.fonts.detail_medium
            color: Kit.Theme.colors.foreground
        }
        Kit.TextInput {
            id: email_field
            objectName: "invite-email"
            width: parent.width
            height: 40 * view.s
            font: Kit.Theme.fonts.small
            placeholder: view.email_placeholder
            text: view.invite.email
            // The field has the keyboard as soon as the dialog shows.
            Component.onCompleted: Qt.callLater(email_field.forceActiveFocus)
            onEdited: view.invite.email = text
            onAccepted: view.invite.create()
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                    event.accepted = true
                    view.invite.create()
                }
            }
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

    Rectangle {
        id: link_box
        objectName: "invite-link-box"
        visible: view.invite.link.length > 0
        width: view.width
        height: Math.max(link_text.implicitHeight, copy_button.implicitHeight) + view.rem
        radius: 10 * view.s
        color: Kit.Theme.colors["secondary.background"]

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
            pill: true
            emphasised: true
            icon: "copy"
            text: I18n.texts["members.copy_link"]
            onClicked: view.invite.copy_link()
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 0.5 * view.rem
        Kit.Button {
            objectName: "invite-close"
            pill: true
            quiet: true
            text: I18n.texts["common.close"]
            onClicked: view.close_requested()
        }
        Kit.Button {
            objectName: "invite-make"
            pill: true
            emphasised: true
            busy: view.invite.busy
            enabled: !view.invite.busy
            text: I18n.texts["members.make_link"]
            onClicked: view.invite.create()
        }
    }
}
