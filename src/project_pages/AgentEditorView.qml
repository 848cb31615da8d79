pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The form of the agent editor's dialog: colour swatches "agent-color-{n}", name and username,
// the connection "agent-connection" and model "agent-model" (a typed model when the connection
// takes any), effort "agent-effort" (only when the connection supports it) and actions per task
// "agent-turns", the instructions, the note, the save error and the footer with "agent-cancel"
// and "agent-save".
Column {
    id: view
    required property AgentEditor editor
    signal cancel_requested()
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    // Two fields side by side share the row's width.
    readonly property real half: (width - rem) / 2

    objectName: "agent-editor"
    spacing: rem

    component Caption: Text {
        textFormat: Text.PlainText
        font: Kit.Theme.fonts.detail_medium
        color: Kit.Theme.colors.foreground
    }

    // A menu's trigger: full width of its field, 40 high, fully rounded; a long text is cut with
    // an ellipsis before the chevron.
    component Trigger: Rectangle {
        id: trigger
        property string text
        signal clicked()
        height: 40 * view.s
        radius: height / 2
        color: trigger_area.containsMouse ? Kit.Theme.colors["accent.background"] : Kit.Theme.colors.background
        border.width: 1
        border.color: Kit.Theme.colors.border
        Text {
            textFormat: Text.PlainText
            anchors { left: parent.left; leftMargin: 20 * view.s; right: chevron.left; rightMargin: 8 * view.s
                      verticalCenter: parent.verticalCenter }
            text: trigger.text
            font: Kit.Theme.fonts.label
            color: Kit.Theme.colors.foreground
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        Kit.Icon {
            id: chevron
            anchors { right: parent.right; rightMargin: 20 * view.s; verticalCenter: parent.verticalCenter }
            width: 14 * view.s
            height: 14 * view.s
            name: "chevron-down"
            color: Kit.Theme.colors["muted.foreground"]
        }
        MouseArea {
            id: trigger_area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: trigger.clicked()
        }
    }

    // Colour.
    Column {
        width: parent.width
        spacing: 0.375 * view.rem
        Caption { text: I18n.texts["agents.color"] }
        Flow {
            width: parent.width
            spacing: 0.5 * view.rem
            Repeater {
                model: view.editor.swatches
                delegate: Item {
                    id: swatch
                    required property var modelData
                    required property int index
                    objectName: "agent-color-" + index
                    width: 30 * view.s
                    height: 30 * view.s
                    // The selected swatch's small shadow.
                    Kit.Shadow {
                        visible: swatch.modelData.selected
                        anchors.fill: parent
                        radius: width / 2
                        rings: 1
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: swatch.modelData.fill !== undefined ? swatch.modelData.fill
                                                                   : Kit.Theme.colors["secondary.background"]
                        border.width: swatch.modelData.selected ? 2 : 0
                        border.color: Kit.Theme.colors["primary.background"]
                    }
                    Kit.Icon {
                        objectName: "agent-color-check-" + swatch.index
                        visible: swatch.modelData.selected
                        anchors.centerIn: parent
                        width: 16 * view.s
                        height: 16 * view.s
                        name: "check"
                        color: Kit.Theme.colors[swatch.modelData.dark_check ? "swatch.check.on_light" : "swatch.check.on_dark"]
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.editor.choose_color(swatch.modelData.color)
                    }
                }
            }
        }
    }

    // Name and username.
    Row {
        width: parent.width
        spacing: view.rem
        Column {
            width: view.half
            spacing: 0.375 * view.rem
            Caption { text: I18n.texts["agents.name"] }
            Kit.TextInput {
                id: name_input
                objectName: "agent-name"
                width: parent.width
                height: 40 * view.s
                font: Kit.Theme.fonts.small
                Component.onCompleted: text = view.editor.name_text
                onEdited: view.editor.set_name(text)
            }
        }
        Column {
            width: view.half
            spacing: 0.375 * view.rem
            Caption { text: I18n.texts["agents.username"] }
            Kit.TextInput {
                objectName: "agent-username"
                width: parent.width
                height: 40 * view.s
                font: Kit.Theme.fonts.small
                placeholder: "@"
                Component.onCompleted: text = view.editor.username_text
                onEdited: view.editor.set_username(text)
            }
        }
    }

    // Connection and model.
    Row {
        width: parent.width
        spacing: view.rem
        Column {
            width: view.half
            spacing: 0.375 * view.rem
            Caption { text: I18n.texts["agents.connection"] }
            MenuPopover {
                width: parent.width
                height: 40 * view.s
                menu_id: "agent-connection-menu"
                builder: view.editor.connection_menu
                Trigger {
                    objectName: "agent-connection"
                    width: parent.width
                    text: view.editor.connection_label
                }
            }
        }
        Column {
            width: view.half
            spacing: 0.375 * view.rem
            Caption { text: I18n.texts["agents.model"] }
            Kit.TextInput {
                objectName: "agent-model-input"
                visible: view.editor.custom_model
                width: parent.width
                height: 40 * view.s
                font: Kit.Theme.fonts.small
                Component.onCompleted: text = view.editor.model_text
                onEdited: view.editor.set_model_text(text)
            }
            MenuPopover {
                visible: !view.editor.custom_model
                width: parent.width
                height: 40 * view.s
                menu_id: "agent-model-menu"
                builder: view.editor.model_menu
                Trigger {
                    objectName: "agent-model"
                    width: parent.width
                    text: view.editor.model_label
                }
            }
        }
    }

    // Effort (when the connection supports it) and actions per task.
    Row {
        width: parent.width
        spacing: view.rem
        Column {
            visible: view.editor.shows_effort
            width: view.half
            spacing: 0.375 * view.rem
            Caption { text: I18n.texts["agents.effort"] }
            MenuPopover {
                width: parent.width
                height: 40 * view.s
                menu_id: "agent-effort-menu"
                builder: view.editor.effort_menu
                Trigger {
                    objectName: "agent-effort"
                    width: parent.width
                    text: view.editor.effort_label
                }
            }
        }
        Column {
            width: view.editor.shows_effort ? view.half : view.width
            spacing: 0.375 * view.rem
            Caption { text: I18n.texts["agents.turns"] }
            MenuPopover {
                width: parent.width
                height: 40 * view.s
                menu_id: "agent-turns-menu"
                builder: view.editor.turns_menu
                Trigger {
                    objectName: "agent-turns"
                    width: parent.width
                    text: view.editor.turns_label
                }
            }
        }
    }

    // Instructions.
    Column {
        width: parent.width
        spacing: 0.375 * view.rem
        Caption { text: I18n.texts["agents.instructions"] }
        Kit.MultiLineInput {
            objectName: "agent-instructions"
            width: parent.width
            minimum_rows: 3
            maximum_rows: 12
            Component.onCompleted: text = view.editor.instructions_text
            onEdited: view.editor.set_instructions(text)
        }
    }

    Text {
        objectName: "agent-note"
        textFormat: Text.PlainText
        width: parent.width
        text: I18n.texts["agents.environment_on_web"]
        font: Kit.Theme.fonts.meta
        color: Kit.Theme.colors["muted.foreground"]
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "agent-error"
        textFormat: Text.PlainText
        visible: view.editor.error.length > 0
        width: parent.width
        text: view.editor.error
        font: Kit.Theme.fonts.caption
        color: Kit.Theme.colors["danger.background"]
        wrapMode: Text.Wrap
    }

    Item {
        width: parent.width
        height: footer.height
        Row {
            id: footer
            anchors.right: parent.right
            spacing: 0.5 * view.rem
            Kit.Button {
                objectName: "agent-cancel"
                pill: true
                quiet: true
                style: Kit.Theme.fonts.label
                side_padding: 13 * view.s
                text: I18n.texts["common.cancel"]
                onClicked: view.cancel_requested()
            }
            Kit.Button {
                objectName: "agent-save"
                pill: true
                emphasised: true
                style: Kit.Theme.fonts.label
                side_padding: 13 * view.s
                text: I18n.texts["common.save"]
                enabled: view.editor.can_save || view.editor.saving
                busy: view.editor.saving
                onClicked: view.editor.save()
            }
        }
    }
}
