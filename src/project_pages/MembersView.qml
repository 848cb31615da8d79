pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The project's members page as the shell shows it: the title with "members-invite", which opens
// the invitation dialog, and the list of members with their roles, in a centred scrolling column.
Item {
    id: view
    required property MembersShellPage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    // The invitation state of the dialog; a new one each time the dialog opens.
    property InvitePeople invite: page.members.new_invite()

    objectName: "members-page"

    Kit.ScrollArea {
        id: scroll
        anchors.fill: parent
        Item {
            width: scroll.width
            height: column.implicitHeight + 48 * view.s
            Column {
                id: column
                y: 24 * view.s
                x: Math.max(24 * view.s, (parent.width - width) / 2)
                width: Math.min(720 * view.s, parent.width - 48 * view.s)
                spacing: 0.25 * view.rem
                Item {
                    width: parent.width
                    height: Math.max(title.implicitHeight, invite_button.implicitHeight) + 0.75 * view.rem
                    Kit.Label {
                        id: title
                        objectName: "members-title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - invite_button.width - view.rem
                        text: I18n.texts["nav.members"]
                        style: Kit.Theme.fonts.title
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                    }
                    Kit.Button {
                        id: invite_button
                        objectName: "members-invite"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        emphasised: true
                        icon: "user-plus"
                        text: I18n.texts["members.invite"]
                        onClicked: {
                            view.invite = view.page.members.new_invite()
                            invite_dialog.open()
                        }
                    }
                }
                Kit.Spinner {
                    objectName: "members-loading"
                    visible: !view.page.members.loaded && !view.page.members.failed
                }
                Row {
                    visible: view.page.members.failed
                    spacing: 0.75 * view.rem
                    Kit.Label {
                        objectName: "members-failed"
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["common.error"]
                        muted: true
                        wrapMode: Text.NoWrap
                    }
                    Kit.Button {
                        objectName: "members-retry"
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["common.retry"]
                        onClicked: view.page.members.load()
                    }
                }
                Repeater {
                    model: view.page.rows
                    delegate: MemberRowView {
                        width: column.width
                    }
                }
            }
        }
    }

    Kit.Dialog {
        id: invite_dialog
        objectName: "invite-dialog"
        title: I18n.texts["members.invite"]
        width: 480 * view.s
        InvitePeopleView {
            width: invite_dialog.availableWidth
            invite: view.invite
            email_placeholder: I18n.texts["members.invite_email_placeholder"]
            onClose_requested: invite_dialog.close()
        }
    }
}
