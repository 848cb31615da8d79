pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// The pull requests section of the task panel: the heading with the summary and the link
// button, then the rows (the open group first) in a bordered box, or the empty state, and the
// footer saying who keeps the state. The rows come from the section
// (pull_requests::PullRequestRow); menus and dialogs are filled and made by it.
Column {
    id: root
    required property PullRequestSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    visible: section.shown
    spacing: 0.5 * rem

    Item {
        width: root.width
        height: Math.max(heading.implicitHeight, link_button.height)
        Row {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * root.rem
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.texts["task.pull_requests.title"]
                color: Kit.Theme.colors.foreground
                font: Kit.Theme.fonts.subheading
            }
            Text {
                objectName: "pull-requests-summary"
                visible: text.length > 0
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.section.summary
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.detail
            }
        }
        Kit.SmallButton {
            id: link_button
            objectName: "task-link-pull-request"
            visible: root.section.may_edit
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "plus"
            text: I18n.texts["task.pull_requests.link"]
            onClicked: root.open_link_dialog()
        }
    }
    Rectangle {
        width: root.width
        height: box.implicitHeight
        radius: 10 * root.s
        color: "transparent"
        border.width: 1
        border.color: Kit.Theme.colors.border
        clip: true
        Column {
            id: box
            width: parent.width
            Column {
                objectName: "pull-requests-empty"
                visible: root.section.rows.count === 0
                width: parent.width
                padding: root.rem
                spacing: 0.25 * root.rem
                // The sentence, then what brings pull requests here.
                Kit.Label {
                    width: root.width - 2 * root.rem
                    text: I18n.texts["task.pull_requests.empty"]
                    muted: true
                    style: Kit.Theme.fonts.caption
                }
                Kit.Label {
                    width: root.width - 2 * root.rem
                    text: root.section.synced ? I18n.texts["task.pull_requests.empty_synced"]
                                              : I18n.texts["task.pull_requests.empty_manual"]
                    muted: true
                    style: Kit.Theme.fonts.caption
                }
            }
            Repeater {
                model: root.section.rows
                delegate: PullRequestRowView {
                    width: root.width
                    section: root.section
                    onMerge_requested: (id) => root.open_merge_dialog(id)
                }
            }
            Rectangle {
                width: parent.width
                height: footer.implicitHeight
                color: "transparent"
                Rectangle { width: parent.width; height: 1; color: Kit.Theme.colors.border }
                Text {
                    id: footer
                    objectName: "pull-requests-footer"
                    width: parent.width
                    topPadding: 0.5 * root.rem
                    bottomPadding: 0.5 * root.rem
                    leftPadding: root.rem
                    rightPadding: root.rem
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: root.section.synced ? I18n.texts["task.pull_requests.synced"] : I18n.texts["task.pull_requests.manual"]
                    color: Kit.Theme.colors["muted.foreground"]
                    font: Kit.Theme.fonts.meta
                }
            }
        }
    }

    // The dialogs: each takes its form, and both go when it closes. A dialog destroyed with this
    // view while it closes still says it closed, when neither its methods nor this view's ids
    // answer: the handlers use only what they hold. One destroyed while open says nothing: the
    // forms still held go with this view.
    property var held_forms: []
    Component.onDestruction: {
        const forms = root.held_forms
        for (const form of forms) root.section.drop_form(form)
    }
    function open_merge_dialog(id: string) {
        const form = root.section.merge_form(id)
        if (!form) return
        const dialog = merge_dialog.createObject(root, {"form": form}) as MergeDialog
        root.show_dialog(dialog, form)
    }
    function open_link_dialog() {
        const form = root.section.link_form()
        if (!form) return
        const dialog = link_dialog.createObject(root, {"form": form}) as LinkPullRequestDialog
        root.show_dialog(dialog, form)
    }
    function show_dialog(dialog: Kit.Dialog, form: QtObject) {
        const section = root.section
        if (!dialog) { section.drop_form(form); return }
        const held = root.held_forms
        held.push(form)
        // The dialog goes first, so that none of its bindings reads a gone form.
        dialog.closed.connect(dialog.destroy)
        dialog.closed.connect(() => {
            const at = held.indexOf(form)
            if (at >= 0) held.splice(at, 1)
            section.drop_form(form)
        })
        dialog.open()
    }
    Component {
        id: merge_dialog
        MergeDialog {}
    }
    Component {
        id: link_dialog
        LinkPullRequestDialog {}
    }
}
