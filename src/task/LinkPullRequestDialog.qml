pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// Links pull requests to the task: picked from the repository's open ones (list mode, synced
// projects only) or by a pasted link with a title, a description and a state (link mode). The
// form sends one request after another; the first failure stays in the dialog under the form.
Kit.Dialog {
    id: dialog
    required property LinkForm form
    readonly property real s: Kit.Theme.scale
    objectName: "link-pull-request-dialog"
    title: I18n.texts["task.pull_requests.link_title"]
    width: Math.min(parent ? parent.width - 2 * rem : 480 * s, 480 * s)

    component Field: Kit.TextInput {
        width: parent.width
        implicitHeight: 40 * dialog.s
    }
    component PillButton: Kit.Button {
        implicitHeight: 32 * dialog.s
        radius: height / 2
        side_padding: 14 * dialog.s
        style: Kit.Theme.fonts.button
    }

    Connections {
        target: dialog.form
        function onClose_requested() { dialog.close() }
    }
    // Its buttons still answer while it fades out: from the first moment of closing, by any
    // way, the form submits nothing more.
    onAboutToHide: if (dialog.form) dialog.form.dismiss()

    // List mode.
    Column {
        visible: dialog.form.pick_mode
        width: parent.width
        spacing: 0.5 * dialog.rem
        Field {
            objectName: "pull-request-search"
            placeholder: I18n.texts["task.pull_requests.search"]
            onEdited: dialog.form.set_search(text)
            onAccepted: dialog.form.submit()
        }
        Text {
            visible: dialog.form.load_state.idle || dialog.form.load_state.loading
            textFormat: Text.PlainText
            text: "…"
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.caption
        }
        Text {
            objectName: "pull-request-none"
            visible: (dialog.form.load_state.ready || dialog.form.load_state.failed) && dialog.form.candidates.count === 0
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: I18n.texts["task.pull_requests.none_available"]
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.caption
        }
        ListView {
            objectName: "pull-request-candidates"
            visible: dialog.form.candidates.count > 0
            width: parent.width
            height: Math.min(contentHeight, 260 * dialog.s)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.form.candidates
            delegate: PullRequestCandidateRow {
                onToggled: (number) => dialog.form.toggle(number)
            }
        }
    }
    // Link mode.
    Column {
        visible: !dialog.form.pick_mode
        width: parent.width
        spacing: 0.5 * dialog.rem
        Field {
            objectName: "pull-request-url"
            placeholder: "https://github.com/acme/app/pull/12"
            onEdited: dialog.form.set_url(text)
            onAccepted: dialog.form.submit()
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
            text: I18n.texts["task.pull_requests.url_hint"]
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.meta
        }
        Field {
            objectName: "pull-request-title"
            placeholder: I18n.texts["task.pull_requests.name"]
            onEdited: dialog.form.set_title(text)
        }
        Field {
            objectName: "pull-request-description"
            placeholder: I18n.texts["task.pull_requests.description"]
            onEdited: dialog.form.set_description(text)
        }
        Row {
            spacing: 0.5 * dialog.rem
            Repeater {
                model: 3
                delegate: PillButton {
                    required property int index
                    objectName: "pull-request-form-" + text
                    icon: dialog.form.chip_icon(index)
                    text: dialog.form.chip_label(index)
                    border.width: dialog.form.state === index ? 2 : 1
                    border.color: dialog.form.state === index ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors.border
                    onClicked: dialog.form.state = index
                }
            }
        }
    }
    Text {
        objectName: "pull-request-error"
        visible: dialog.form.error.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.form.error
        color: Kit.Theme.colors["danger.background"]
        font: Kit.Theme.fonts.caption
    }
    Row {
        anchors.right: parent.right
        spacing: dialog.rem * 0.5
        PillButton {
            objectName: "pull-request-mode"
            ghost: true
            visible: dialog.form.synced
            text: dialog.form.mode_label
            onClicked: dialog.form.switch_mode()
        }
        PillButton {
            objectName: "pull-request-cancel"
            ghost: true
            text: I18n.texts["common.cancel"]
            onClicked: dialog.close()
        }
        PillButton {
            objectName: "pull-request-submit"
            emphasised: true
            enabled: dialog.form.can_submit
            text: dialog.form.submit_label
            onClicked: dialog.form.submit()
        }
    }
}
