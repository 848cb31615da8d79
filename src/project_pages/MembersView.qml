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

    ProjectPageFrame {
        id: frame
        anchors.fill: parent
        title: I18n.texts["nav.members"]
        action: view.page.can_manage ? invite_action : null
        body: view.page.members.load_state.ready ? list_body
                                                 : view.page.members.load_state.failed ? failed_body : loading_body
    }

    // The frame makes its action and body in contexts of its own: they are wired here.
    Component {
        id: invite_action
        Kit.Button {
            objectName: "members-invite"
            pill: true
            emphasised: true
            icon: "user-plus"
            text: I18n.texts["members.invite"]
        }
    }
    Connections {
        target: frame.action_item as Kit.Button
        function onClicked() {
            const dialog = invite_dialog.createObject(view, {invite: view.page.members.new_invite(),
                                                             members: view.page.members}) as MembersInviteDialog
            dialog?.open()
        }
    }

    Component {
        id: list_body
        MembersListBody {}
    }
    Binding { target: frame.body_item as MembersListBody; property: "page"; value: view.page }
    Binding { target: frame.body_item as MembersListBody; property: "row_height"; value: view.row_height }
    Binding { target: frame.body_item as MembersListBody; property: "view_top"; value: frame.body_view_top }
    Binding { target: frame.body_item as MembersListBody; property: "view_bottom"; value: frame.body_view_bottom }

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
            spacing: 0.5 * Kit.Theme.text_size
            Repeater {
                model: 4
                Kit.Skeleton {
                    required property int index
                    objectName: "members-skeleton-" + index
                    width: parent.width
                    height: 48 * Kit.Theme.scale
                }
            }
        }
    }

    Component {
        id: invite_dialog
        MembersInviteDialog {}
    }
}
