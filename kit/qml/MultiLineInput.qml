import QtQuick
import QtQuick.Templates as T
import Vuro.Kit

// A text field of several wrapped lines that grows with its content from `minimum_rows` up to
// `maximum_height` (by default `maximum_rows` lines), then scrolls and keeps the cursor in view.
// A change while the field has the focus (typing, pasting, undo) emits edited(); text set from
// outside while it has none does not. Ctrl+A, the clipboard and undo are the text area's own.
FocusScope {
    id: input
    property alias text: area.text
    property string placeholder
    property bool read_only: false
    property int minimum_rows: 1
    property int maximum_rows: 6
    property real maximum_height: rows_height(maximum_rows)
    readonly property string trimmed_text: area.text.trim()
    // The text area inside, for owners that need its cursor or selection.
    readonly property alias area: area
    readonly property alias flickable: flick
    signal edited()

    // The height of the field showing this many lines, its 1 px frame included.
    function rows_height(rows) {
        return rows * metrics.height + area.topPadding + area.bottomPadding + 2
    }

    implicitWidth: Theme.text_size * 15
    implicitHeight: Math.min(Math.max(area.implicitHeight + 2, rows_height(minimum_rows)), maximum_height)
    opacity: enabled ? 1 : 0.5

    FontMetrics {
        id: metrics
        font: area.font
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.colors.background
        border.width: 1
        border.color: area.activeFocus ? Theme.colors.ring : Theme.colors["input.border"]

        // The focus ring: a soft halo just outside the border.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 3
            border.color: Theme.with_opacity(Theme.colors.ring, 0.25)
            visible: area.activeFocus
        }
    }

    Flickable {
        id: flick
        objectName: input.objectName.length > 0 ? input.objectName + "-flickable" : ""
        anchors.fill: parent
        anchors.margins: 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        interactive: contentHeight > height

        T.ScrollBar.vertical: ScrollBar {}

        T.TextArea.flickable: T.TextArea {
            id: area
            objectName: input.objectName.length > 0 ? input.objectName + "-area" : ""
            focus: true
            implicitWidth: contentWidth + leftPadding + rightPadding
            implicitHeight: contentHeight + topPadding + bottomPadding
            leftPadding: Theme.text_size * 0.75 - 1
            rightPadding: Theme.text_size * 0.75 - 1
            topPadding: Theme.text_size * 0.5 - 1
            bottomPadding: Theme.text_size * 0.5 - 1
            wrapMode: TextEdit.Wrap
            readOnly: input.read_only
            font: Theme.fonts.small
            color: Theme.colors.foreground
            placeholderText: input.placeholder
            placeholderTextColor: Theme.colors["muted.foreground"]
            selectionColor: Theme.colors["selection.background"]
            selectedTextColor: Theme.colors.foreground
            selectByMouse: true
            background: null

            onTextChanged: {
                if (activeFocus) input.edited()
            }

            Label {
                objectName: input.objectName.length > 0 ? input.objectName + "-placeholder" : ""
                x: area.leftPadding
                y: area.topPadding
                width: area.width - area.leftPadding - area.rightPadding
                text: area.placeholderText
                font: area.font
                color: area.placeholderTextColor
                visible: area.length === 0 && area.preeditText.length === 0
            }
        }
    }
}
