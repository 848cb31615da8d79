pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell
import Vuro.ProjectPages

// The project's members page as the shell shows it: the page frame with the title and, for those
// who manage members, "members-invite", which opens the invitation dialog; the body is the list
// of members (only the rows in sight are made), the load's error text, or four skeletons.
Item {
    id: view
    required property MembersShellPage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    // Every row is this high (one line of name, one of address, the avatar's height).
    readonly property real row_height: 36 * s + 1.5 * rem + 1

    objectName: "members-page"

    PageFrame {
        id: frame
        anchors.fill: parent
        max_width: 880
        title: I18n.texts["nav.members"]
        action: view.page.can_manage ? invite_action : null
        body: view.page.members.loaded ? list_body : view.page.members.failed ? failed_body : loading_body
    }

    Component {
        id: invite_action
        Kit.Button {
            objectName: "members-invite"
            pill: true
            emphasised: true
            icon: "user-plus"
            text: I18n.texts["members.invite"]
            onClicked: invite_dialog.createObject(view, {invite: view.page.members.new_invite()}).open()
        }
    }

    Component {
        id: list_body
        // As high as all rows; the list inside covers only the part of it in sight.
        Item {
            id: list_box
            objectName: "members-list"
            implicitHeight: rows.count * view.row_height
            readonly property real top: Math.max(0, Math.min(frame.body_view_top, implicitHeight))
            readonly property real bottom: Math.max(top, Math.min(frame.body_view_bottom, implicitHeight))
            ListView {
                id: rows
                y: list_box.top
                width: parent.width
                height: Math.max(1, list_box.bottom - list_box.top)
                interactive: false
                contentY: list_box.top
                model: view.page.rows
                delegate: MemberRowView {
                    width: rows.width
                    height: view.row_height
                    onRemove_requested: (membership_id, name) => view.page.ask_remove(membership_id, name)
                }
            }
        }
    }

    Component {
        id: failed_body
        Text {
            objectName: "members-failed"
            textFormat: Text.PlainText
            text: I18n.texts["common.error"]
            font: Kit.Theme.fonts.body
            color: Kit.Theme.colors.foreground
        }
    }

    Component {
        id: loading_body
        Column {
            objectName: "members-loading"
            spacing: 0.5 * view.rem
            Repeater {
                model: 4
                Kit.Skeleton {
                    required property int index
                    objectName: "members-skeleton-" + index
                    width: parent.width
                    height: 48 * view.s
                }
            }
        }
    }

    Component {
        id: invite_dialog
        Kit.Dialog {
            id: dialog
            required property InvitePeople invite
            objectName: "invite-dialog"
            title: I18n.texts["members.invite"]
            width: 520 * view.s
            onClosed: destroy()
            Component.onDestruction: view.page.members.drop_invite(dialog.invite)
            InvitePeopleView {
                width: dialog.availableWidth
                invite: dialog.invite
                email_placeholder: I18n.texts["members.invite_email"]
                onClose_requested: dialog.close()
            }
        }
    }
}
