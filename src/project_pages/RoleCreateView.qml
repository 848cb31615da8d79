import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The new-role form inside its dialog: the name, the eight colours ("new-role-color-{colour}"),
// the icons the service offers ("new-role-icon-{name}"), the error line and "new-role-save".
Column {
    id: view
    required property RoleCreate form
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    // The icons' tint: the chosen colour, else the theme's primary one.
    readonly property color tint: {
        const fill = view.form.swatch_color(view.form.color)
        return fill.a > 0 ? fill : Kit.Theme.colors["primary.background"]
    }

    spacing: rem

    Column {
        width: parent.width
        spacing: 0.375 * view.rem
        Kit.Label { text: I18n.texts["roles.fields.name"]; style: Kit.Theme.fonts.caption_strong }
        Kit.TextInput {
            id: name_field
            objectName: "new-role-name"
            width: parent.width
            height: 40 * view.s
            font: Kit.Theme.fonts.small
            text: view.form.name
            focus: true
            onEdited: view.form.name = text
            onAccepted: view.form.save()
        }
    }
    Column {
        width: parent.width
        spacing: 0.375 * view.rem
        Kit.Label { text: I18n.texts["roles.fields.color"]; style: Kit.Theme.fonts.caption_strong }
        RoleSwatches {
            form: view.form
            prefix: "new-role-color"
            colors: view.form.palette
            current: view.form.color
            onPicked: (color) => view.form.set_color(color)
        }
    }
    Column {
        width: parent.width
        spacing: 0.375 * view.rem
        Kit.Label { text: I18n.texts["roles.fields.icon"]; style: Kit.Theme.fonts.caption_strong }
        RoleIconPicker {
            width: parent.width
            prefix: "new-role-icon"
            icons: view.form.icons
            current: view.form.icon
            tint: view.tint
            chosen_fill: Kit.Theme.colors["primary.background"]
            icon_sources: view.form.icon_sources
            onPicked: (icon) => view.form.set_icon(icon)
        }
    }
    Kit.Label {
        objectName: "new-role-error"
        visible: view.form.error.length > 0
        width: parent.width
        text: view.form.error
        style: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["danger.background"]
    }
    Item {
        width: parent.width
        height: save.height
        Kit.Button {
            id: save
            objectName: "new-role-save"
            anchors.right: parent.right
            pill: true
            emphasised: true
            implicitHeight: 40 * view.s
            side_padding: 20 * view.s
            style: Kit.Theme.fonts.label
            text: I18n.texts["common.create"]
            busy: view.form.saving
            onClicked: view.form.save()
        }
    }
}
