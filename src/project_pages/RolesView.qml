import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell
import Vuro.ProjectPages

// The project's roles page: the page frame with "role-create" for those who manage roles; once
// loaded, the description, the roles list (the owner entry first) and the editor of the open
// role, or the owner's abilities when the owner entry is open. Until then a placeholder or the
// load's error text.
Item {
    id: view
    required property RolesPage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "roles-page"

    PageFrame {
        id: frame
        anchors.fill: parent
        max_width: 880
        title: I18n.texts["nav.roles"]
        action: view.page.loaded && view.page.editable ? create_action : null
        body: view.page.loaded ? loaded_body : view.page.failed ? failed_body : loading_body
    }

    Component {
        id: create_action
        Kit.Button {
            objectName: "role-create"
            pill: true
            emphasised: true
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            icon: "plus"
            text: I18n.texts["roles.create"]
            onClicked: create_dialog.createObject(view, {form: view.page.open_create()}).open()
        }
    }

    Component {
        id: failed_body
        Text {
            objectName: "roles-failed"
            textFormat: Text.PlainText
            text: I18n.texts["common.error"]
            font: Kit.Theme.fonts.body
            color: Kit.Theme.colors.foreground
        }
    }

    Component {
        id: loading_body
        Item {
            objectName: "roles-loading"
            implicitHeight: bars.implicitHeight + 28 * view.s
            Column {
                id: bars
                x: 14 * view.s
                y: 14 * view.s
                width: 420 * view.s - 28 * view.s
                spacing: 10 * view.s
                Repeater {
                    model: 3
                    Kit.Skeleton {
                        width: parent.width
                        height: 20 * view.s
                    }
                }
            }
        }
    }

    Component {
        id: loaded_body
        Column {
            objectName: "roles-body"
            spacing: 1.25 * view.rem
            Kit.Label {
                objectName: "roles-description"
                width: parent.width
                text: I18n.texts["roles.description"]
                style: Kit.Theme.fonts.caption
                muted: true
            }
            Item {
                width: parent.width
                height: Math.max(list_box.height, editor.height)
                Rectangle {
                    id: list_box
                    objectName: "roles-list"
                    width: 280 * view.s
                    height: list_column.implicitHeight + 16 * view.s
                    radius: 16 * view.s
                    color: Appearance.surface
                    border.width: Math.max(1, view.s)
                    border.color: Kit.Theme.colors.border
                    Column {
                        id: list_column
                        x: 8 * view.s
                        y: 8 * view.s
                        width: parent.width - 16 * view.s
                        spacing: 2 * view.s
                        Repeater {
                            model: view.page.rows
                            RoleRowView {
                                width: list_column.width
                                onChosen: (role_id) => view.page.select_role(role_id)
                            }
                        }
                    }
                }
                Rectangle {
                    id: editor
                    objectName: "role-editor"
                    anchors { left: list_box.right; leftMargin: 1.25 * view.rem; right: parent.right }
                    height: editor_column.implicitHeight + 2.5 * view.rem
                    radius: 16 * view.s
                    color: Kit.Theme.colors.background
                    border.width: Math.max(1, view.s)
                    border.color: Kit.Theme.colors.border
                    Column {
                        id: editor_column
                        x: 1.25 * view.rem
                        y: 1.25 * view.rem
                        width: parent.width - 2.5 * view.rem
                        spacing: view.rem
                        Loader {
                            width: parent.width
                            sourceComponent: view.page.owner_view ? owner_header : role_header
                        }
                        Column {
                            objectName: "role-abilities"
                            width: parent.width
                            Repeater {
                                model: view.page.abilities
                                RoleAbilityRow {
                                    width: parent ? parent.width : 0
                                    editable: view.page.editable && !view.page.owner_view
                                    onSwitched: (key, on) => view.page.set_ability_on(key, on)
                                    onScoped: (key, scope) => view.page.set_ability_scope(key, scope)
                                }
                            }
                        }
                        Item {
                            visible: view.page.editable && !view.page.owner_view
                            width: parent.width
                            height: visible ? save_button.height : 0
                            Kit.Button {
                                id: save_button
                                objectName: "role-save"
                                anchors.right: parent.right
                                pill: true
                                emphasised: true
                                implicitHeight: 40 * view.s
                                side_padding: 20 * view.s
                                style: Kit.Theme.fonts.label
                                text: I18n.texts["settings.save"]
                                busy: view.page.saving
                                onClicked: view.page.save()
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: owner_header
        Column {
            objectName: "owner-view"
            spacing: 0.375 * view.rem
            Item {
                width: parent.width
                height: Math.max(64 * view.s - hint.implicitHeight, title.implicitHeight)
                Kit.Label {
                    id: title
                    objectName: "owner-title"
                    anchors.bottom: parent.bottom
                    text: I18n.texts["roles.owner"]
                    style: Kit.Theme.fonts.section_title
                }
            }
            Kit.Label {
                id: hint
                objectName: "owner-hint"
                width: parent.width
                text: I18n.texts["roles.owner_hint"]
                style: Kit.Theme.fonts.row_title
                muted: true
            }
        }
    }

    Component {
        id: role_header
        Column {
            objectName: "role-view"
            spacing: view.rem
            Item {
                width: parent.width
                height: Math.max(64 * view.s, name_field.height)
                Kit.TextInput {
                    id: name_field
                    objectName: "role-name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(320 * view.s, parent.width - actions.width - view.rem)
                    height: 40 * view.s
                    font: Kit.Theme.fonts.small
                    enabled: view.page.editable
                    // Each newly opened role brings its own name.
                    readonly property int serial: view.page.edit_serial
                    onSerialChanged: text = view.page.edit_name
                    Component.onCompleted: text = view.page.edit_name
                    onEdited: view.page.set_name(text)
                }
                Row {
                    id: actions
                    visible: view.page.editable
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    spacing: 0.5 * view.rem
                    Kit.Button {
                        objectName: "role-duplicate"
                        pill: true
                        icon: "copy"
                        text: I18n.texts["roles.duplicate"]
                        onClicked: view.page.duplicate()
                    }
                    Kit.Button {
                        objectName: "role-delete"
                        pill: true
                        icon: "trash"
                        text: I18n.texts["roles.delete"]
                        enabled: view.page.delete_enabled
                        onClicked: view.page.ask_delete(view)
                    }
                }
            }
            Kit.Label {
                objectName: "role-agent-hint"
                visible: view.page.shown_agent
                width: parent.width
                text: I18n.texts["roles.agent_hint"]
                style: Kit.Theme.fonts.row_title
                muted: true
            }
            Column {
                width: parent.width
                spacing: 0.375 * view.rem
                Kit.Label { text: I18n.texts["roles.fields.color"]; style: Kit.Theme.fonts.caption_strong }
                RoleSwatches {
                    form: view.page
                    prefix: "role-color"
                    colors: view.page.palette
                    current: view.page.edit_color
                    editable: view.page.editable
                    onPicked: (color) => view.page.set_color(color)
                }
            }
            Column {
                width: parent.width
                spacing: 0.375 * view.rem
                Kit.Label { text: I18n.texts["roles.fields.icon"]; style: Kit.Theme.fonts.caption_strong }
                RoleIconPicker {
                    width: parent.width
                    prefix: "role-icon"
                    icons: view.page.icons
                    current: view.page.edit_icon
                    tint: view.page.edit_tint.valid ? view.page.edit_tint : Kit.Theme.colors["primary.background"]
                    editable: view.page.editable
                    icon_of: (name) => view.page.icon_of(name)
                    onPicked: (icon) => view.page.set_icon(icon)
                }
            }
            Kit.Switch {
                objectName: "role-default"
                visible: !view.page.shown_system
                controlled: true
                checked: view.page.edit_default
                enabled: view.page.editable && !view.page.default_locked
                text: I18n.texts["roles.fields.default"]
                onToggled: (on) => view.page.set_default(on)
            }
        }
    }

    Component {
        id: create_dialog
        Kit.Dialog {
            id: dialog
            required property RoleCreate form
            objectName: "role-create-dialog"
            title: I18n.texts["roles.create"]
            width: 460 * view.s
            onClosed: destroy()
            Component.onDestruction: view.page.drop_create(dialog.form)
            RoleCreateView {
                width: dialog.availableWidth
                form: dialog.form
            }
        }
    }
}
