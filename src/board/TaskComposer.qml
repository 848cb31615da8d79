import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// The inline card in which a new task's title is typed. Enter creates and stays open, the
// secondary Enter creates and opens the task once it exists, Escape and Cancel close.
Rectangle {
    id: composer
    required property BoardView view
    required property string column_id
    readonly property real s: Kit.Theme.scale
    readonly property bool has_text: input.trimmed_text.length > 0
    property real progress

    objectName: "task-composer"
    implicitHeight: (content.implicitHeight + 16 * s) * progress
    opacity: view.composer_closing ? 0 : progress
    radius: 14 * s
    color: Appearance.surface
    border.width: 1
    border.color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.6)
    clip: true
    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 220
        easing.type: Easing.OutQuint
    }
    Behavior on opacity {
        NumberAnimation { duration: 160; easing.type: Easing.OutQuint }
    }
    Component.onCompleted: input.forceActiveFocus()
    Connections {
        target: composer.view
        function onComposer_text_wanted(title) {
            if (input.trimmed_text.length === 0) input.text = title
        }
    }
    function submit(open) {
        if (!composer.has_text) return
        composer.view.submit_composer(input.text, open)
        input.text = ""
    }

    Column {
        id: content
        x: 8 * composer.s
        y: 8 * composer.s
        width: composer.width - 16 * composer.s
        spacing: 8 * composer.s
        Kit.TextInput {
            id: input
            objectName: "composer-input"
            width: parent.width
            placeholder: I18n.texts["board.new_task"]
            font.pixelSize: 14.5 * composer.s
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    composer.submit((event.modifiers & Qt.ControlModifier) !== 0)
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    composer.view.close_composer()
                    event.accepted = true
                }
            }
        }
        Row {
            spacing: 6 * composer.s
            Kit.KeyHint {
                binding: "secondary-enter"
            }
            Kit.Label {
                text: I18n.texts["board.composer_hint"]
                font.pixelSize: 11.5 * composer.s
                muted: true
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 4 * composer.s
            Kit.Button {
                objectName: "composer-cancel"
                text: I18n.texts["common.cancel"]
                onClicked: composer.view.close_composer()
            }
            Kit.Button {
                objectName: "composer-add"
                text: I18n.texts["common.create"]
                emphasised: true
                enabled: composer.has_text
                onClicked: composer.submit(false)
            }
        }
    }
}
