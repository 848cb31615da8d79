import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The invitation page: a spinner while loading, the failure with Retry, the unavailable view,
// or the invitation card with the buttons of its status.
Item {
    id: view
    required property InvitePage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property int status: page.status

    objectName: "invite-page"

    Kit.Spinner {
        anchors.centerIn: parent
        visible: !view.page.load_state.ready && !view.page.load_state.failed
    }
    EmptyState {
        objectName: "invite-failed"
        anchors.centerIn: parent
        visible: view.page.load_state.failed
        kind: view.page.load_state.picture
        title: I18n.texts["common.error"]
        Kit.PillButton {
            objectName: "invite-retry"
            text: I18n.texts["common.retry"]
            onClicked: view.page.load()
        }
    }
    EmptyState {
        objectName: "invite-unavailable"
        anchors.centerIn: parent
        visible: view.page.load_state.ready && !view.page.available
        kind: "error_lost"
        base: 160
        title_style: Kit.Theme.fonts.page_title
        title: I18n.texts["invite.unavailable_title"]
        Column {
            spacing: 12 * view.s
            Text {
                textFormat: Text.PlainText
                text: I18n.texts["invite.unavailable"]
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.small
            }
            Kit.PillButton {
                objectName: "invite-to-projects"
                text: I18n.texts["invite.to_projects"]
                onClicked: view.page.decline()
            }
        }
    }
    Column {
        objectName: "invite-card"
        visible: view.page.load_state.ready && view.page.available
        anchors.centerIn: parent
        width: Math.min(parent.width - 3 * view.rem, 460 * view.s)
        spacing: 12 * view.s
        ProjectBadge {
            size: 72 * view.s
            radius: 22 * view.s
            letter_size: 36 * view.s
            name: view.page.project_name
            color_text: view.page.project_color
        }
        Text {
            textFormat: Text.PlainText
            text: I18n.texts["invite.eyebrow"]
            font: Kit.Theme.fonts.caption_strong
            color: Kit.Theme.colors["muted.foreground"]
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
            text: view.page.project_name
            font: Kit.Theme.fonts.headline
            color: Kit.Theme.colors.foreground
        }
        Text {
            textFormat: Text.PlainText
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: view.page.description
            font: Kit.Theme.fonts.small
            color: Kit.Theme.colors["muted.foreground"]
        }
        Text {
            textFormat: Text.PlainText
            text: view.page.byline
            font: Kit.Theme.fonts.caption
            color: Kit.Theme.colors["muted.foreground"]
        }
        Text {
            objectName: "invite-notice"
            textFormat: Text.PlainText
            visible: text.length > 0
            width: Math.min(parent.width, 420 * view.s)
            wrapMode: Text.Wrap
            text: view.page.notice
            font: Kit.Theme.fonts.small
            color: Kit.Theme.colors.foreground
        }
        Row {
            spacing: 8 * view.s
            Kit.PillButton {
                objectName: "invite-decline"
                visible: view.status === InvitePage.Valid
                text: I18n.texts["invite.decline"]
                onClicked: view.page.decline()
            }
            Kit.PillButton {
                objectName: "invite-join"
                visible: view.status === InvitePage.Valid
                emphasised: true
                busy: view.page.joining
                text: I18n.texts["invite.join"]
                onClicked: view.page.join()
            }
            Kit.PillButton {
                objectName: "invite-open"
                visible: view.status === InvitePage.AlreadyMember
                emphasised: true
                text: I18n.texts["invite.open_board"]
                onClicked: view.page.open_board()
            }
            Kit.PillButton {
                objectName: "invite-to-projects"
                visible: view.status !== InvitePage.Valid
                text: I18n.texts["invite.to_projects"]
                onClicked: view.page.decline()
            }
        }
    }
}
