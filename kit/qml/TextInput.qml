import QtQuick as QQ
import QtQuick.Templates as T
import Vuro.Kit

// A one-line text field. Enter emits accepted(); every change the user makes emits edited()
// (changes made through `text` do not). `password` masks the text; `maximum_length` caps it.
// Ctrl+A, the clipboard and undo are the text field's own.
T.TextField {
    id: input
    property string placeholder
    property bool password: false
    property int maximum_length: 32767
    // An icon of the set drawn before the text ("search"), `prefix_size` wide and high.
    property string prefix_icon
    property real prefix_size: Theme.text_size
    // The text without white space at either end, as forms save it.
    readonly property string trimmed_text: text.trim()
    signal edited()

    implicitWidth: Theme.text_size * 15
    implicitHeight: Math.max(Theme.text_size * 2.25, contentHeight + topPadding + bottomPadding)
    leftPadding: Theme.text_size * 0.75 + (prefix_icon.length > 0 ? prefix_size + Theme.text_size * 0.5 : 0)
    rightPadding: Theme.text_size * 0.75
    topPadding: Theme.text_size * 0.375
    bottomPadding: Theme.text_size * 0.375
    verticalAlignment: QQ.TextInput.AlignVCenter

    font: Theme.fonts.small
    color: Theme.colors.foreground
    placeholderText: placeholder
    placeholderTextColor: Theme.colors["muted.foreground"]
    selectionColor: Theme.colors["selection.background"]
    selectedTextColor: Theme.colors.foreground
    selectByMouse: true
    echoMode: password ? QQ.TextInput.Password : QQ.TextInput.Normal
    maximumLength: maximum_length
    opacity: enabled ? 1 : 0.5

    onTextEdited: input.edited()

    Icon {
        objectName: input.objectName.length > 0 ? input.objectName + "-icon" : ""
        visible: input.prefix_icon.length > 0
        x: Theme.text_size * 0.75
        anchors.verticalCenter: parent.verticalCenter
        width: input.prefix_size
        height: input.prefix_size
        name: input.prefix_icon
        color: Theme.colors["muted.foreground"]
    }

    Label {
        objectName: input.objectName.length > 0 ? input.objectName + "-placeholder" : ""
        x: input.leftPadding
        y: input.topPadding
        width: input.width - input.leftPadding - input.rightPadding
        height: input.height - input.topPadding - input.bottomPadding
        text: input.placeholderText
        font: input.font
        color: input.placeholderTextColor
        verticalAlignment: QQ.Text.AlignVCenter
        elide: QQ.Text.ElideRight
        wrapMode: QQ.Text.NoWrap
        visible: input.length === 0 && input.preeditText.length === 0
    }

    background: QQ.Rectangle {
        implicitWidth: Theme.text_size * 15
        implicitHeight: Theme.text_size * 2.25
        radius: Theme.radius
        color: Theme.colors.background
        border.width: 1
        border.color: input.activeFocus ? Theme.colors.ring : Theme.colors["input.border"]

        // The focus ring: a soft halo just outside the border.
        QQ.Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 3
            border.color: Theme.with_opacity(Theme.colors.ring, 0.25)
            visible: input.activeFocus
        }
    }
}
