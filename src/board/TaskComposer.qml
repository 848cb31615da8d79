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
    // Opening unfolds it to at most 160 × scale over 0.22 s; closing folds it back to 0 and
    // fades it over 0.16 s.
    implicitHeight: Math.min(content.implicitHeight + 16 * s, 160 * s * progress)
    opacity: progress
    radius: 14 * s
    color: Appearance.surface
    border.width: 1
    border.color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.6)
    clip: true
    NumberAnimation on progress {
        id: unfold
        from: 0
        to: 1
        duration: 220
        easing.type: Easing.OutQuint
    }
    NumberAnimation {
        id: fold
        target: composer
        property: "progress"
        to: 0
        duration: 160
        easing.type: Easing.OutQuint
    }
    readonly property bool closing: view.composer.closing
    onClosingChanged: {
        if (closing) {
            unfold.stop()
            fold.restart()
        } else {
            // Opened again in this column while folding.
            fold.stop()
            unfold.restart()
        }
    }
    Component.onCompleted: {
        input.forceActiveFocus()
        record()
    }
    // The card and whether it has text: a press outside an empty card closes it.
    function record() { view.composer.record(composer, has_text) }
    onHas_textChanged: record()
    Connections {
        target: composer.view.composer
        function onText_wanted(title) {
            if (input.trimmed_text.length === 0) input.text = title
        }
        function onFocus_wanted() { input.forceActiveFocus() }
    }
    // The input empties only when a task is on its way (a closing composer sends nothing).
    function submit(open) {
        if (!composer.has_text) return
        if (composer.view.composer.submit(input.text, open)) input.text = ""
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
            font: Kit.Theme.fonts.composer_title
            Keys.onPressed: (event) => {
                // The keymap's bindings: the secondary Enter creates and opens, Enter creates.
                const keys = [event.key, event.modifiers, event.nativeScanCode, event.text]
                if (Kit.KeyHints.matches("secondary-enter", ...keys)) {
                    composer.submit(true)
                    event.accepted = true
                } else if (Kit.KeyHints.matches("enter", ...keys)) {
                    composer.submit(false)
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape) {
                    composer.view.composer.close()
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
                style: Kit.Theme.fonts.hint
                muted: true
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 4 * composer.s
            // 32 × scale pills, 14 × scale either side, 13 × scale labels; Cancel is quiet.
            Kit.SmallButton {
                objectName: "composer-cancel"
                small: true
                height: 32 * composer.s
                width: implicitWidth + 16 * composer.s
                radius: height / 2
                text: I18n.texts["common.cancel"]
                onClicked: composer.view.composer.close()
            }
            Kit.Button {
                id: add_button
                objectName: "composer-add"
                // The label is drawn below, with the Enter sign after it.
                text: ""
                emphasised: true
                enabled: composer.has_text
                height: 32 * composer.s
                radius: height / 2
                // Room for the Enter sign after the label.
                implicitWidth: add_row.implicitWidth + 28 * composer.s
                onClicked: composer.submit(false)
                Row {
                    id: add_row
                    anchors.centerIn: parent
                    spacing: 6 * composer.s
                    // Stands in for the kit's label, which the Enter sign follows.
                    Kit.Label {
                        objectName: "composer-add-label"
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["common.create"]
                        style: Kit.Theme.fonts.button
                        wrapMode: Text.NoWrap
                        color: Kit.Theme.colors["primary.foreground"]
                    }
                    Kit.KeyHint {
                        objectName: "composer-add-enter"
                        anchors.verticalCenter: parent.verticalCenter
                        binding: "enter"
                        readonly property color ink: composer.has_text
                            ? Kit.Theme.with_opacity(Kit.Theme.colors["primary.foreground"], 0.8)
                            : Kit.Theme.with_opacity(Kit.Theme.colors["muted.foreground"], 0.5)
                        text_color: ink
                        fill: "transparent"
                        border_color: Kit.Theme.with_opacity(ink, 0.5)
                        text_size: 11 * composer.s
                    }
                }
            }
        }
    }
}
