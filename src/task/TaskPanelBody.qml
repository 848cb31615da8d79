import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task
import Vuro.RichText

// What the task panel's view shows of a live panel (TaskPanelView.qml makes it): header, then
// the loading skeleton, the failure with its retry, or the task (title, properties, description,
// the blocks of other views, the composer); the priority dial above everything while it is open.
// Keys reach it only while its own focus item has the focus.
FocusScope {
    id: root
    required property TaskPanel panel
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property bool wide: panel.layout === 2
    // Slots the other views fill when they come: each a Loader found by its objectName.
    property alias description_slot: description_slot
    property alias comment_slot: comment_slot
    property alias activity_slot: activity_slot
    property alias relations_slot: relations_slot
    property alias attachments_slot: attachments_slot
    property alias pull_requests_slot: pull_requests_slot

    objectName: "task-panel"
    focus: true
    clip: true
    // Zen: the view goes into the zen layer and the panel's own editor item moves into it; on
    // leaving the item comes back (one item, its text and history never copied).
    property Item moved_editor: null
    property Item moved_editor_home: null
    function place_editor(box: Item, scroll: Item) {
        if (root.panel.zen === null) return
        const item = root.panel.zen.is_comment ? comment_slot.item : description_slot.item
        if (!item) return
        // A zen view made again (a layer over it closed) finds the item still away from home, its
        // old box gone: the home stays the one it left.
        const kept = moved_editor === item ? moved_editor_home : null
        moved_editor = item
        moved_editor_home = kept ?? item.parent
        item.parent = box
        item.width = Qt.binding(() => box.width)
        ;(item as TaskEditor)?.enter_zen(scroll)
    }
    function bring_editor_home() {
        const item = root.moved_editor
        const home = root.moved_editor_home
        root.moved_editor = null
        if (!item || !home) return
        item.parent = home
        item.width = Qt.binding(() => home.width)
        ;(item as TaskEditor)?.leave_zen()
    }
    // Made by the zen layer, far from this file: it reads the zen view open now, and once made
    // it asks the panel for the editor.
    Component {
        id: zen_view
        TaskZenView {
            zen: ZenHost.current
            panel: ZenHost.panel
        }
    }
    Connections {
        target: root.panel
        function onZen_view_ready(box: Item, scroll: Item) { root.place_editor(box, scroll) }
    }
    Connections {
        target: root.panel
        function onZen_changed() {
            if (root.panel.zen) {
                ZenLayer.open(zen_view)
                return
            }
            // The editor comes back; the panel hands it the keyboard, and it shows its caret.
            root.bring_editor_home()
            ZenLayer.hide(zen_view)
        }
    }
    // The dial takes the keyboard when it opens, so that Escape closes it.
    Connections {
        target: root.panel
        function onDial_changed() { if (root.panel.dial_open) own_focus.forceActiveFocus() }
    }
    // A click on one of the task's files opens the viewer over all of them.
    Connections {
        target: root.panel
        function onAttachment_open_requested(index: int) { ViewerHost.open_task_files(root, root.panel, index) }
    }
    // The panel is going (its view drops this content next): the zen layer goes with it.
    function release() { ZenLayer.hide(zen_view) }
    onWidthChanged: if (panel) panel.measured_width = width
    Component.onCompleted: {
        panel.measured_width = width
        panel.attach_keys(root, own_focus)
    }

    Rectangle { anchors.fill: parent; color: Kit.Theme.colors.background }

    // The panel's own focus item: Delete, Backspace and Ctrl+V count only while it holds the
    // focus, never while an editor inside the panel does.
    Item {
        id: own_focus
        objectName: "task-panel-focus"
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) {
                root.panel.confirm_delete(root)
                event.accepted = true
            }
        }
    }
    TapHandler { onTapped: own_focus.forceActiveFocus() }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape) {
            root.panel.escape()
            own_focus.forceActiveFocus()
            event.accepted = true
        }
    }

    DropArea {
        objectName: "task-drop"
        anchors.fill: parent
        // Only those who may attach files (the Attach button's right) can drop them.
        enabled: root.panel.can_attach
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (root.panel.drop_urls(drop.urls)) drop.accept()
            else drop.accepted = false
        }
    }

    Column {
        id: frame
        anchors.fill: parent

        TaskPanelHeader {
            id: header
            width: parent.width
            panel: root.panel
        }

        Item {
            width: parent.width
            height: parent.height - header.height

            Column {
                objectName: "task-loading"
                visible: root.panel.load_state.loading
                padding: 1.5 * root.rem
                spacing: root.rem
                Kit.Skeleton { width: Math.min(420 * root.s, root.width - 3 * root.rem); height: 28 * root.s }
                Kit.Skeleton { width: root.width - 3 * root.rem; height: 120 * root.s }
            }

            Column {
                objectName: "task-failed"
                visible: root.panel.load_state.failed
                padding: 1.5 * root.rem
                spacing: 0.75 * root.rem
                Kit.Label { text: I18n.texts["common.error"] }
                Rectangle {
                    objectName: "task-retry"
                    width: retry_label.implicitWidth + 40 * root.s
                    height: 40 * root.s
                    radius: height / 2
                    color: retry_area.containsMouse ? Kit.Theme.colors["secondary.hover.background"]
                                                    : Kit.Theme.colors["secondary.background"]
                    Text {
                        id: retry_label
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: I18n.texts["common.retry"]
                        color: Kit.Theme.colors.foreground
                        font: Kit.Theme.fonts.label
                    }
                    MouseArea {
                        id: retry_area
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.panel.retry()
                    }
                }
            }

            Row {
                objectName: "task-ready"
                visible: root.panel.load_state.ready
                anchors.fill: parent

                // The body: the scrolling blocks, and below them (not over them) the composer.
                Column {
                    id: body_column
                    width: parent.width - (side.visible ? side.width : 0)
                    height: parent.height

                    Flickable {
                        id: scroll
                        objectName: "task-scroll"
                        width: parent.width
                        height: parent.height - (composer.visible ? composer.height : 0)
                        contentHeight: body.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds

                        Column {
                            id: body
                            width: scroll.width
                            topPadding: 1.25 * root.rem
                            bottomPadding: root.rem
                            leftPadding: 1.5 * root.rem
                            rightPadding: 1.5 * root.rem
                            spacing: 1.25 * root.rem
                            readonly property real inner: width - 3 * root.rem

                            // The title and, below it, who made the task, when, and its parent.
                            Column {
                                width: body.inner
                                spacing: 0.25 * root.rem
                                Kit.TextInput {
                                    id: title_input
                                    objectName: "task-title"
                                    width: body.inner
                                    text: root.panel.title
                                    readOnly: !root.panel.can_edit_title
                                    placeholder: I18n.texts["task.title_placeholder"]
                                    font: Kit.Theme.fonts.title
                                    // Enter commits, then hands the focus back to the panel: the
                                    // focus leaving on that account is not a second commit (nor,
                                    // after Escape, a first).
                                    property bool handing_back: false
                                    onAccepted: {
                                        root.panel.commit_title(text)
                                        handing_back = true
                                        own_focus.forceActiveFocus()
                                        handing_back = false
                                    }
                                    // A paste of pictures attaches them to the task; the text paste
                                    // does not happen then.
                                    Keys.onPressed: (event) => {
                                        if (event.matches(StandardKey.Paste) && root.panel.paste_images())
                                            event.accepted = true
                                    }
                                    // Escape abandons what was typed: the task's title comes back and
                                    // the focus goes to the panel, which stays open (a second Escape
                                    // closes it).
                                    Keys.onEscapePressed: (event) => {
                                        text = Qt.binding(() => root.panel.title)
                                        handing_back = true
                                        own_focus.forceActiveFocus()
                                        handing_back = false
                                        event.accepted = true
                                    }
                                    onActiveFocusChanged: {
                                        if (activeFocus) return
                                        if (!handing_back) root.panel.commit_title(text)
                                        show_start()
                                    }
                                    // A text set from outside puts the cursor at its end, which scrolls a
                                    // long title to its tail: unless the user is typing, show its start.
                                    onTextChanged: if (!activeFocus) show_start()
                                    Component.onCompleted: show_start()
                                    function show_start() {
                                        cursorPosition = 0
                                        ensureVisible(0)
                                    }
                                }
                                Flow {
                                    objectName: "task-author"
                                    visible: root.panel.has_task
                                    width: body.inner
                                    spacing: 0.375 * root.rem
                                    component Meta: Text {
                                        textFormat: Text.PlainText
                                        height: 16 * Kit.Theme.scale
                                        verticalAlignment: Text.AlignVCenter
                                        color: Kit.Theme.colors["muted.foreground"]
                                        font: Kit.Theme.fonts.meta
                                    }
                                    Meta {
                                        visible: root.panel.author_name.length > 0
                                        text: I18n.texts["task.author_meta"]
                                    }
                                    PersonAvatar {
                                        objectName: "task-author-avatar"
                                        visible: root.panel.author_name.length > 0
                                        width: 16 * root.s
                                        height: 16 * root.s
                                        avatar: root.panel.author_avatar
                                    }
                                    Meta {
                                        objectName: "task-author-name"
                                        visible: root.panel.author_name.length > 0
                                        text: root.panel.author_name
                                        color: Kit.Theme.colors.foreground
                                    }
                                    Meta {
                                        objectName: "task-created"
                                        visible: root.panel.created_text.length > 0
                                        text: "· " + root.panel.created_text
                                    }
                                    Meta {
                                        visible: root.panel.has_parent
                                        text: "· " + I18n.texts["task.parent"] + ":"
                                    }
                                    Meta {
                                        objectName: "task-parent-title"
                                        visible: root.panel.has_parent
                                        text: root.panel.parent_title
                                        color: Kit.Theme.colors["accent.foreground"]
                                    }
                                }
                            }
                            PropertiesView {
                                visible: !root.wide && root.panel.zen === null
                                width: body.inner
                                panel: root.panel
                                onNew_attribute_requested: root.open_attribute_dialog()
                            }
                            // The description: a skeleton until the task is loaded in full; a note
                            // while zen edits it; left out when empty for those who may not edit it;
                            // else the heading row and the editor (meanwhile its text, read-only).
                            // The right shows the block and its buttons; the buttons wait, disabled,
                            // for the shared document, whose load would replace what was typed.
                            Column {
                                id: description_block
                                objectName: "task-description-block"
                                readonly property bool away: root.panel.zen !== null && !root.panel.zen.is_comment
                                visible: !root.panel.description_loaded || away || root.panel.may_edit_description
                                    || !root.panel.description_empty
                                width: body.inner
                                spacing: 0.25 * root.rem
                                Text {
                                    objectName: "task-description-away"
                                    textFormat: Text.PlainText
                                    visible: description_block.away
                                    width: body.inner
                                    padding: 6 * root.s
                                    wrapMode: Text.Wrap
                                    text: I18n.texts["task.zen_description_away"]
                                    color: Kit.Theme.colors["muted.foreground"]
                                    font: Kit.Theme.fonts.caption
                                }
                                Row {
                                    objectName: "task-description-heading"
                                    visible: root.panel.description_loaded && !description_block.away
                                    spacing: 0.25 * root.rem
                                    Text {
                                        textFormat: Text.PlainText
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: I18n.texts["task.description_title"]
                                        color: Kit.Theme.colors.foreground
                                        font: Kit.Theme.fonts.subheading
                                    }
                                    Kit.SmallButton {
                                        objectName: "task-description-edit"
                                        visible: root.panel.may_edit_description
                                        enabled: root.panel.can_edit_description
                                        anchors.verticalCenter: parent.verticalCenter
                                        icon: "pencil"
                                        tooltip: I18n.texts["task.description_edit"]
                                        onClicked: (description_slot.item as TaskEditor)?.focus_editor()
                                    }
                                    Kit.SmallButton {
                                        objectName: "task-description-zen"
                                        visible: root.panel.may_edit_description
                                        enabled: root.panel.can_edit_description
                                        anchors.verticalCenter: parent.verticalCenter
                                        icon: "maximize-2"
                                        tooltip: I18n.texts["task.zen_enter"]
                                        onClicked: root.panel.enter_zen(false)
                                    }
                                }
                                // A skeleton until the task is loaded in full, then the editor.
                                Loader {
                                    id: description_slot
                                    objectName: "task-description"
                                    visible: !description_block.away
                                    width: body.inner
                                    readonly property bool loaded: root.panel.description_loaded
                                    function load() {
                                        if (loaded) setSource(Qt.resolvedUrl("TaskEditor.qml"), { panel: root.panel, home_scroll: scroll })
                                        else sourceComponent = description_skeleton
                                    }
                                    onLoadedChanged: load()
                                    Component.onCompleted: load()
                                }
                            }
                            Loader {
                                id: pull_requests_slot
                                objectName: "task-pull-requests"
                                width: body.inner
                                Component.onCompleted: setSource(Qt.resolvedUrl("PullRequestsView.qml"),
                                                                 { section: root.panel.pull_requests })
                            }
                            Loader {
                                id: attachments_slot
                                objectName: "task-attachments"
                                width: body.inner
                                // Left out of the column (no gap) while the section has nothing to show.
                                visible: !root.panel.files_section.empty || root.panel.files.pending_uploads > 0
                                    || root.panel.can_attach
                                Component.onCompleted: setSource(Qt.resolvedUrl("TaskFilesBlock.qml"), { panel: root.panel })
                            }
                            Loader {
                                id: relations_slot
                                objectName: "task-relations"
                                width: body.inner
                                Component.onCompleted: setSource(Qt.resolvedUrl("RelationsBlocks.qml"),
                                                                 { section: root.panel.relations })
                            }
                            Loader {
                                id: activity_slot
                                objectName: "task-activity"
                                width: body.inner
                                Component.onCompleted: setSource(Qt.resolvedUrl("ActivityBlock.qml"),
                                                                 { activity: root.panel.activity, viewport: scroll })
                            }
                        }
                    }
                    // The composer, below the scroll: while zen writes the comment, only a note; otherwise the
                    // reply or edit bar and the comment editor when it comes.
                    Column {
                        id: composer
                        objectName: "task-composer"
                        readonly property bool away: root.panel.zen !== null && root.panel.zen.is_comment
                        visible: root.panel.can_comment
                        width: parent.width
                        topPadding: away ? 0 : 0.5 * root.rem
                        bottomPadding: away ? 0 : 0.75 * root.rem
                        spacing: 0.25 * root.rem
                        Text {
                            objectName: "task-comment-away"
                            textFormat: Text.PlainText
                            visible: composer.away
                            width: composer.width
                            topPadding: 0.75 * root.rem
                            bottomPadding: 0.75 * root.rem
                            leftPadding: 1.5 * root.rem
                            rightPadding: 1.5 * root.rem
                            text: I18n.texts["task.zen_comment_away"]
                            color: Kit.Theme.colors["muted.foreground"]
                            font: Kit.Theme.fonts.caption
                            wrapMode: Text.Wrap
                        }
                        Row {
                            objectName: "task-composer-mode"
                            visible: !composer.away && root.panel.composer_mode > 0
                            x: 1.5 * root.rem
                            spacing: 0.25 * root.rem
                            Text {
                                objectName: "task-composer-mode-text"
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.panel.composer_mode === 2 ? I18n.texts["task.editing_comment"]
                                    : I18n.fill(I18n.texts["task.replying_to"], {"name": root.panel.reply_name})
                                color: Kit.Theme.colors["muted.foreground"]
                                font: Kit.Theme.fonts.meta
                            }
                            Kit.SmallButton {
                                objectName: "cancel-reply"
                                anchors.verticalCenter: parent.verticalCenter
                                small: true
                                icon: "close"
                                tooltip: I18n.texts["task.cancel_reply"]
                                onClicked: root.panel.cancel_reply()
                            }
                        }
                        // The field: a bordered box (the ring colour while the composer has the
                        // keyboard) that scrolls on its own past 260 × s.
                        Rectangle {
                            id: comment_box
                            objectName: "comment-field"
                            visible: !composer.away
                            x: 1.5 * root.rem
                            width: composer.width - 3 * root.rem
                            height: Math.min(comment_slot.height + 18 * root.s, 260 * root.s)
                            radius: 10 * root.s
                            color: Kit.Theme.colors["muted.background"]
                            border.width: 1
                            border.color: root.panel.comment_editor.focused ? Kit.Theme.colors.ring
                                                                            : Kit.Theme.colors["input.border"]
                            Flickable {
                                id: comment_scroll
                                objectName: "task-comment-scroll"
                                anchors.fill: parent
                                anchors.topMargin: 9 * root.s
                                anchors.bottomMargin: 9 * root.s
                                anchors.leftMargin: 12 * root.s
                                anchors.rightMargin: 12 * root.s
                                contentHeight: comment_slot.height
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                Loader {
                                    id: comment_slot
                                    objectName: "comment-slot"
                                    width: comment_scroll.width
                                    Component.onCompleted: setSource(Qt.resolvedUrl("TaskEditor.qml"),
                                                                     { panel: root.panel, is_comment: true, home_scroll: comment_scroll })
                                }
                            }
                        }
                        // Below the field: its toolbar, then focus mode, the send keys and Send.
                        Item {
                            objectName: "task-composer-row"
                            visible: !composer.away
                            x: 1.5 * root.rem
                            width: composer.width - 3 * root.rem
                            height: Math.max(comment_toolbar.height, send_group.height)
                            RichToolbar {
                                id: comment_toolbar
                                objectName: "comment-toolbar"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - send_group.width - 0.5 * root.rem
                                tools: root.panel.comment_tools
                                history_shown: false
                            }
                            Row {
                                id: send_group
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0.5 * root.rem
                                Kit.SmallButton {
                                    objectName: "comment-zen"
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "maximize-2"
                                    tooltip: I18n.texts["task.zen_enter"]
                                    onClicked: root.panel.enter_zen(true)
                                }
                                Text {
                                    objectName: "comment-send-keys"
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Ctrl ↵"
                                    color: Kit.Theme.colors["muted.foreground"]
                                    font: Kit.Theme.fonts.note
                                }
                                Kit.Button {
                                    objectName: "send"
                                    anchors.verticalCenter: parent.verticalCenter
                                    pill: true
                                    emphasised: true
                                    enabled: !root.panel.comment_sending
                                    text: I18n.texts["task.send"]
                                    onClicked: root.panel.submit_comment()
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    id: side
                    objectName: "task-side"
                    visible: root.wide && root.panel.zen === null
                    width: visible ? 320 * root.s : 0
                    height: parent.height
                    color: Kit.Theme.colors["muted.background"]
                    Rectangle { width: 1; height: parent.height; color: Kit.Theme.colors.border }
                    PropertiesView {
                        x: 1.25 * root.rem
                        y: 1.5 * root.rem
                        width: parent.width - 2.5 * root.rem
                        panel: root.panel
                        wide: true
                        onNew_attribute_requested: root.open_attribute_dialog()
                    }
                }
            }
        }
    }

    function open_attribute_dialog() {
        const form = root.panel.new_attribute_form()
        const dialog = attribute_dialog.createObject(root, {"form": form}) as AttributeDialog
        if (!dialog) {
            form.release()
            return
        }
        // The dialog goes first, so that none of its bindings reads a gone form.
        dialog.closed.connect(dialog.destroy)
        dialog.closed.connect(() => form.release())
        dialog.open()
    }
    Component {
        id: attribute_dialog
        AttributeDialog {}
    }
    Component {
        id: description_skeleton
        Kit.Skeleton { objectName: "task-description-skeleton"; height: 64 * Kit.Theme.scale; radius: 10 * Kit.Theme.scale }
    }
    Component {
        id: link_dialog
        LinkDialog {}
    }
    // An editor's link dialog; the form goes with the dialog.
    Connections {
        target: root.panel
        function onLink_dialog_requested(form: LinkForm) {
            const dialog = link_dialog.createObject(root, {"form": form}) as LinkDialog
            if (!dialog) {
                root.panel.drop_link_form(form)
                return
            }
            // The dialog goes first, so that none of its bindings reads a gone form.
            dialog.closed.connect(dialog.destroy)
            dialog.closed.connect(() => root.panel.drop_link_form(form))
            dialog.open()
        }
    }

    // The priority dial, over everything while open. A press outside the dial closes it. It lies
    // on the window's content item, where window coordinates are its own: the panel may still be
    // sliding in when the dial opens, and a dial carried along with it would stand away from the
    // point its presses are measured from. A release over the clear area commits nothing; a
    // click on it clears the priority.
    PriorityDialOverlay {
        parent: root.Window.contentItem
        anchors.fill: parent
        z: 1000
        name: "task-priority-dial"
        open: root.panel.dial_open
        centre: root.panel.dial_center
        value: root.panel.dial_value
        dragging: root.panel.dial_dragging
        clear_shown: root.panel.priority > 0
        onPressed: (p) => root.panel.press_dial(p)
        onMoved: (p) => root.panel.move_dial(p)
        onReleased: (p, over_clear) => {
            if (!over_clear) root.panel.release_dial()
        }
        onOutside_pressed: root.panel.close_dial()
        onClear_clicked: root.panel.commit_priority(0)
    }
}
