import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The invitation dialog of the members page; the invitation goes back to the page when the dialog
// goes.
Kit.Dialog {
    id: dialog
    required property InvitePeople invite
    required property MembersPage members
    objectName: "invite-dialog"
    title: I18n.texts["members.invite"]
    width: 520 * Kit.Theme.scale
    onClosed: destroy()
    Component.onDestruction: dialog.members.drop_invite(dialog.invite)
    InvitePeopleView {
        width: dialog.availableWidth
        invite: dialog.invite
        email_placeholder: I18n.texts["members.invite_email"]
        onClose_requested: dialog.close()
    }
}
