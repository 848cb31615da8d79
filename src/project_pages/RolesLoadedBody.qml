pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The roles page once loaded: the description, the roles list (the owner entry first) and the
// editor of the open role, or the owner's abilities when the owner entry is open.
Column {
    id: root
    property RolesPage page: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "roles-body"
    // The page comes after the body is made; each newly opened role then brings its own name.
    onPageChanged: name_field.text = page ? page.edit_name : ""
    spacing: 1.25 * root.rem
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
            width: 280 * root.s
            height: list_column.implicitHeight + 16 * root.s
            radius: 16 * root.s
            color: Appearance.surface
            border.width: Math.max(1, root.s)
            border.color: Kit.Theme.colors.border
            Column {
                id: list_column
                x: 8 * root.s
                y: 8 * root.s
                width: parent.width - 16 * root.s
                spacing: 2 * root.s
                Repeater {
                    model: (root.page?.rows ?? null)
                    RoleRowView {
                        width: list_column.width
                        onChosen: (role_id) => root.page.select_role(role_id)
                    }
                }
            }
        }
        Rectangle {
            id: editor
            objectName: "role-editor"
            anchors { left: list_box.right; leftMargin: 1.25 * root.rem; right: parent.right }
            height: editor_column.implicitHeight + 2.5 * root.rem
            radius: 16 * root.s
            color: Kit.Theme.colors.background
            border.width: Math.max(1, root.s)
            border.color: Kit.Theme.colors.border
            Column {
                id: editor_column
                x: 1.25 * root.rem
                y: 1.25 * root.rem
                width: parent.width - 2.5 * root.rem
                spacing: root.rem
                Column {
                    width: parent.width
                    visible: (root.page?.owner_view ?? false)
                    objectName: "owner-view"
                    spacing: 0.375 * root.rem
                    Item {
                        width: parent.width
                        height: Math.max(64 * root.s - hint.implicitHeight, title.implicitHeight)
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
                Column {
                    width: parent.width
                    visible: !(root.page?.owner_view ?? false)
                    objectName: "role-view"
                    spacing: root.rem
                    Item {
                        width: parent.width
                        height: Math.max(64 * root.s, name_field.height)
                        Kit.TextInput {
                            id: name_field
                            objectName: "role-name"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(320 * root.s, parent.width - actions.width - root.rem)
                            height: 40 * root.s
                            font: Kit.Theme.fonts.small
                            enabled: (root.page?.editable ?? false)
                            // Each newly opened role brings its own name.
                            readonly property int serial: (root.page?.edit_serial ?? 0)
                            onSerialChanged: text = root.page ? root.page.edit_name : ""
                            onEdited: root.page.set_name(text)
                        }
                        Row {
                            id: actions
                            visible: (root.page?.editable ?? false)
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: 0.5 * root.rem
                            Kit.Button {
                                objectName: "role-duplicate"
                                pill: true
                                icon: "copy"
                                text: I18n.texts["roles.duplicate"]
                                onClicked: root.page.duplicate()
                            }
                            Kit.Button {
                                objectName: "role-delete"
                                pill: true
                                icon: "trash"
                                text: I18n.texts["roles.delete"]
                                enabled: (root.page?.delete_enabled ?? false)
                                onClicked: root.page.ask_delete()
                            }
                        }
                    }
                    Kit.Label {
                        objectName: "role-agent-hint"
                        visible: (root.page?.shown_agent ?? false)
                        width: parent.width
                        text: I18n.texts["roles.agent_hint"]
                        style: Kit.Theme.fonts.row_title
                        muted: true
                    }
                    Column {
                        width: parent.width
                        spacing: 0.375 * root.rem
                        Kit.Label { text: I18n.texts["roles.fields.color"]; style: Kit.Theme.fonts.caption_strong }
                        RoleSwatches {
                            form: root.page
                            prefix: "role-color"
                            colors: (root.page?.palette ?? [])
                            current: (root.page?.edit_color ?? "")
                            editable: (root.page?.editable ?? false)
                            onPicked: (color) => root.page.set_color(color)
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 0.375 * root.rem
                        Kit.Label { text: I18n.texts["roles.fields.icon"]; style: Kit.Theme.fonts.caption_strong }
                        RoleIconPicker {
                            width: parent.width
                            prefix: "role-icon"
                            icons: (root.page?.icons ?? [])
                            current: (root.page?.edit_icon ?? "")
                            tint: root.page?.edit_tint.valid ? root.page?.edit_tint : Kit.Theme.colors["primary.background"]
                            editable: (root.page?.editable ?? false)
                            icon_sources: (root.page?.icon_sources ?? [])
                            onPicked: (icon) => root.page.set_icon(icon)
                        }
                    }
                    Kit.Switch {
                        objectName: "role-default"
                        visible: !(root.page?.shown_system ?? false)
                        controlled: true
                        checked: (root.page?.edit_default ?? false)
                        enabled: (root.page?.editable ?? false) && !(root.page?.default_locked ?? false)
                        text: I18n.texts["roles.fields.default"]
                        onToggled: (on) => root.page.set_default(on)
                    }
                }
                Column {
                    objectName: "role-abilities"
                    width: parent.width
                    Repeater {
                        model: (root.page?.abilities ?? null)
                        RoleAbilityRow {
                            width: parent ? parent.width : 0
                            editable: (root.page?.editable ?? false) && !(root.page?.owner_view ?? false)
                            scope_choices: root.page?.scopes ?? null
                            onSwitched: (key, on) => root.page.set_ability_on(key, on)
                            onScoped: (key, scope) => root.page.set_ability_scope(key, scope)
                        }
                    }
                }
                Item {
                    visible: (root.page?.editable ?? false) && !(root.page?.owner_view ?? false)
                    width: parent.width
                    height: visible ? save_button.height : 0
                    Kit.Button {
                        id: save_button
                        objectName: "role-save"
                        anchors.right: parent.right
                        pill: true
                        emphasised: true
                        implicitHeight: 40 * root.s
                        side_padding: 20 * root.s
                        style: Kit.Theme.fonts.label
                        text: I18n.texts["settings.save"]
                        busy: (root.page?.saving ?? false)
                        onClicked: root.page.save()
                    }
                }
            }
        }
    }
}
