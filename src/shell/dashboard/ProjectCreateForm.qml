pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The "New project" form inside its dialog: name, address, colour, error, Cancel and Create.
// Enter in the name field submits, whatever modifier is held.
Column {
    id: form_view
    property ProjectCreate form: null
    signal cancelled()
    readonly property real s: Kit.Theme.scale
    readonly property bool ready: form !== null

    // Gives the name field the keyboard focus; the dialog calls it as it shows.
    function focus_name() { name_input.forceActiveFocus() }

    spacing: 8 * s

    Text {
        textFormat: Text.PlainText
        text: I18n.texts["dashboard.project_name"]
        font: Kit.Theme.fonts.caption_strong
        color: Kit.Theme.colors.foreground
    }
    Kit.TextInput {
        id: name_input
        objectName: "project-name"
        width: parent.width
        height: 40 * form_view.s
        placeholder: I18n.texts["dashboard.project_name"]
        onTextChanged: if (form_view.ready) form_view.form.set_name(text)
        onAccepted: if (form_view.ready) form_view.form.submit()
        Keys.onPressed: (event) => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && form_view.ready) {
                form_view.form.submit()
                event.accepted = true
            }
        }
        // The field that takes the keys once the dialog shows (focus_name() moves them here).
        focus: true
    }
    Text {
        textFormat: Text.PlainText
        text: I18n.texts["dashboard.project_slug"]
        font: Kit.Theme.fonts.caption_strong
        color: Kit.Theme.colors.foreground
    }
    Kit.TextInput {
        id: slug_input
        objectName: "project-slug"
        width: parent.width
        height: 40 * form_view.s
        placeholder: "my-project"
        // The suggestion replaces the text until the user edits it (edited() is the user's own).
        text: form_view.ready ? form_view.form.slug : ""
        onEdited: if (form_view.ready) form_view.form.edit_slug(text)
        onAccepted: if (form_view.ready) form_view.form.slug_event()
        onActiveFocusChanged: if (form_view.ready) form_view.form.slug_event()
    }
    Text {
        textFormat: Text.PlainText
        text: I18n.texts["dashboard.project_slug_hint"]
        font: Kit.Theme.fonts.meta
        color: Kit.Theme.colors["muted.foreground"]
    }
    Text {
        textFormat: Text.PlainText
        text: I18n.texts["dashboard.project_color"]
        font: Kit.Theme.fonts.caption_strong
        color: Kit.Theme.colors.foreground
    }
    Flow {
        width: parent.width
        spacing: 8 * form_view.s
        Repeater {
            model: form_view.ready ? form_view.form.swatches : null
            delegate: Rectangle {
                id: swatch
                required property string swatch_color
                required property bool chosen
                required property bool dark_check
                required property int index
                objectName: "project-color-" + index
                width: 30 * form_view.s
                height: width
                radius: width / 2
                color: ProjectBadgeStyle.chip_color(swatch.swatch_color)
                border.width: chosen ? 2 : 0
                border.color: Kit.Theme.colors.ring
                Kit.Icon {
                    visible: swatch.chosen
                    anchors.centerIn: parent
                    name: "check"
                    width: 16 * form_view.s
                    height: width
                    color: swatch.dark_check ? Kit.Theme.colors["swatch.check.on_light"] : Kit.Theme.colors["swatch.check.on_dark"]
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: form_view.form.choose_color(swatch.swatch_color)
                }
            }
        }
    }
    Text {
        objectName: "project-error"
        textFormat: Text.PlainText
        visible: form_view.ready && form_view.form.error.length > 0
        width: parent.width
        wrapMode: Text.Wrap
        text: form_view.ready ? form_view.form.error : ""
        font: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["danger.background"]
    }
    Row {
        anchors.right: parent.right
        spacing: 8 * form_view.s
        Kit.PillButton {
            objectName: "project-cancel"
            text: I18n.texts["common.cancel"]
            onClicked: form_view.cancelled()
        }
        Kit.PillButton {
            objectName: "project-create"
            emphasised: true
            text: I18n.texts["common.create"]
            busy: form_view.ready && form_view.form.submitting
            enabled: form_view.ready && form_view.form.can_submit
            onClicked: form_view.form.submit()
        }
    }
}
