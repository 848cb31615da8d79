pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The repository section: the description, then (once loaded) the summary with its status and
// "repository-disconnect", the GitHub block ("repository-github") when the service offers it, and
// the SSH block: the key ("repository-copy-key", "repository-key") and the remote form
// ("repository-remote-input", "repository-branch", "repository-author-name",
// "repository-author-email", "repository-remote").
Column {
    id: view
    required property RepositorySection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    // project_repository::Status: 0 nothing connected, 1 ready, 2 not set up.
    readonly property int status: section.status
    readonly property color status_color: status === 1 ? Appearance.green
                                        : status === 2 ? Appearance.orange : Kit.Theme.colors["muted.foreground"]

    objectName: "repository-section"
    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    Kit.Label {
        objectName: "repository-description"
        width: parent.width
        text: I18n.texts["repository.description"]
        style: Kit.Theme.fonts.row_title
        muted: true
    }

    Kit.Skeleton {
        objectName: "repository-loading"
        visible: !view.section.load_state.ready && !view.section.load_state.failed
        width: parent.width
        height: 320 * view.s
        radius: 14 * view.s
    }
    Kit.Label {
        objectName: "repository-error"
        visible: view.section.load_state.failed
        width: parent.width
        text: I18n.texts["common.error"]
        style: Kit.Theme.fonts.caption
        muted: true
    }

    SettingsCard {
        id: summary
        objectName: "repository-summary"
        visible: view.section.load_state.ready
        width: parent.width
        title: view.section.title.length > 0 ? view.section.title : I18n.texts["repository.summary.empty"]
        hint: view.section.has_repository ? "" : I18n.texts["repository.summary.hint"]

        Row {
            objectName: "repository-status"
            spacing: 0.5 * view.rem
            Rectangle {
                objectName: "repository-status-dot"
                anchors.verticalCenter: parent.verticalCenter
                width: 8 * view.s
                height: width
                radius: width / 2
                color: view.status_color
            }
            Kit.Label {
                objectName: "repository-status-text"
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.NoWrap
                style: Kit.Theme.fonts.caption
                color: view.status_color
                text: view.status === 1 ? I18n.texts["repository.summary.ready"]
                    : view.status === 2 ? I18n.texts["repository.summary.incomplete"]
                    : I18n.texts["repository.summary.empty"]
            }
        }
        Kit.Button {
            id: disconnect
            objectName: "repository-disconnect"
            visible: view.section.can_disconnect
            pill: true
            danger: true
            text: I18n.texts["repository.github.disconnect"]
            onClicked: view.section.ask_disconnect(disconnect)
        }
    }

    SettingsCard {
        objectName: "repository-github-block"
        visible: view.section.load_state.ready && view.section.github_shown
        width: parent.width
        title: I18n.texts["repository.github.heading"]
        hint: I18n.texts["repository.github.pick_help"]

        Kit.Label {
            objectName: "repository-github-connected"
            visible: view.section.github_connected
            width: parent.width
            style: Kit.Theme.fonts.caption
            text: I18n.fill(I18n.texts["repository.github.connected"], {name: view.section.full_name})
        }
        Kit.Button {
            objectName: "repository-github"
            pill: true
            emphasised: !view.section.github_connected
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            icon: "external-link"
            text: view.section.github_connected ? I18n.texts["repository.github.change"]
                                                : I18n.texts["repository.github.connect_btn"]
            onClicked: view.section.open_github()
        }
    }

    Column {
        objectName: "repository-ssh-block"
        visible: view.section.load_state.ready && view.section.ssh_shown
        width: parent.width
        spacing: 0.75 * view.rem

        Kit.Label {
            width: parent.width
            text: I18n.texts["repository.tabs.ssh"]
            style: Kit.Theme.fonts.caption_strong
            muted: true
        }

        SettingsCard {
            objectName: "repository-key-block"
            width: parent.width
            title: I18n.texts["repository.key.title"]
            hint: view.section.has_key ? I18n.texts["repository.key.help"] : I18n.texts["repository.key.help_empty"]

            Rectangle {
                objectName: "repository-key-box"
                visible: view.section.has_key
                width: parent.width
                height: Math.max(key_text.implicitHeight, copy.height) + view.rem
                radius: 8 * view.s
                color: Appearance.background

                Kit.Label {
                    id: key_text
                    objectName: "repository-key-text"
                    x: 0.75 * view.rem
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - copy.width - 0.5 * view.rem - 0.25 * view.rem
                    text: view.section.public_key
                    wrapMode: Text.WrapAnywhere
                    style: Kit.Theme.fonts.mono_meta
                }
                Kit.Button {
                    id: copy
                    objectName: "repository-copy-key"
                    anchors.right: parent.right
                    anchors.rightMargin: 0.25 * view.rem
                    anchors.verticalCenter: parent.verticalCenter
                    ghost: true
                    small: true
                    icon: "copy"
                    onClicked: view.section.copy_key()
                }
            }
            Kit.Button {
                objectName: "repository-key"
                pill: true
                icon: "key-round"
                busy: view.section.busy
                text: view.section.has_key ? I18n.texts["repository.key.regenerate"] : I18n.texts["repository.key.generate"]
                onClicked: view.section.generate_key()
            }
        }

        SettingsCard {
            objectName: "repository-remote-block"
            width: parent.width
            title: I18n.texts["repository.remote.title"]
            hint: I18n.texts["repository.remote.help"]

            Kit.TextInput {
                id: remote
                objectName: "repository-remote-input"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                placeholder: view.section.remote_placeholder
                text: view.section.remote_text
                onTextEdited: view.section.remote_text = text
            }
            Row {
                id: details
                width: parent.width
                spacing: 0.75 * view.rem
                readonly property real share: (width - 2 * spacing) / 3

                Kit.TextInput {
                    objectName: "repository-branch"
                    width: details.share
                    implicitHeight: 40 * view.s
                    font: Kit.Theme.fonts.small
                    placeholder: view.section.branch_placeholder
                    text: view.section.branch_text
                    onTextEdited: view.section.branch_text = text
                }
                Kit.TextInput {
                    objectName: "repository-author-name"
                    width: details.share
                    implicitHeight: 40 * view.s
                    font: Kit.Theme.fonts.small
                    placeholder: view.section.author_name_placeholder
                    text: view.section.author_name_text
                    onTextEdited: view.section.author_name_text = text
                }
                Kit.TextInput {
                    objectName: "repository-author-email"
                    width: details.share
                    implicitHeight: 40 * view.s
                    font: Kit.Theme.fonts.small
                    placeholder: view.section.author_email_placeholder
                    text: view.section.author_email_text
                    onTextEdited: view.section.author_email_text = text
                }
            }
            Kit.Button {
                objectName: "repository-remote"
                pill: true
                emphasised: true
                implicitHeight: 40 * view.s
                side_padding: 20 * view.s
                style: Kit.Theme.fonts.label
                enabled: remote.trimmed_text.length > 0
                busy: view.section.busy
                text: I18n.texts["settings.save"]
                onClicked: view.section.save_remote()
            }
        }
    }
}
