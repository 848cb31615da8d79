pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.Task
import Vuro.App

// An event from the project's GitHub repository: who, when, what happened to which pull request
// (a link when the event has an address), a result chip and an excerpt of the text.
ActivityTimelineRow {
    id: github
    required property ActivityView activity
    required property var entry
    readonly property real rem: Kit.Theme.text_size
    top_padding: 2 * github.s
    readonly property color tone: entry.icon_color === "danger" ? Kit.Theme.colors["danger.background"]
                                : entry.icon_color === "green" ? Appearance.green
                                : entry.icon_color === "primary" ? Kit.Theme.colors["primary.background"]
                                : Kit.Theme.colors["muted.foreground"]
    lead: ActivityBubble {
        icon: github.entry.icon
        tint: github.tone
        fill: github.entry.icon_color.length > 0 ? Kit.Theme.with_opacity(github.tone, 0.15)
                                                 : Kit.Theme.colors["secondary.background"]
    }
    Row {
        spacing: 0.5 * github.rem
        Text {
            textFormat: Text.PlainText
            text: github.entry.login
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.caption_strong
        }
        Text {
            textFormat: Text.PlainText
            visible: text.length > 0
            text: github.entry.time
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.hint
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Flow {
        width: parent.width
        spacing: 0.375 * github.rem
        Text {
            textFormat: Text.PlainText
            text: github.entry.sentence
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.caption
        }
        Text {
            objectName: "github-link-" + github.entry.id
            textFormat: Text.PlainText
            text: github.entry.reference
            color: github.entry.url !== undefined ? Kit.Theme.colors["primary.background"] : Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.button
            MouseArea {
                anchors.fill: parent
                enabled: github.entry.url !== undefined
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: github.activity.open_url(github.entry.url)
            }
        }
        Text {
            visible: github.entry.title !== undefined
            textFormat: Text.PlainText
            text: github.entry.title ?? ""
            color: Kit.Theme.colors.foreground
            font: Kit.Theme.fonts.caption
        }
        ActivityChip {
            visible: github.entry.chip !== undefined
            badge: true
            danger: github.entry.chip_danger
            text: github.entry.chip ?? ""
        }
    }
    Rectangle {
        visible: github.entry.body !== undefined
        width: parent.width
        height: body_text.implicitHeight + 0.5 * github.rem
        radius: 4 * github.s
        color: Kit.Theme.colors["secondary.background"]
        Text {
            id: body_text
            x: 0.625 * github.rem
            y: 0.25 * github.rem
            width: parent.width - 2 * x
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: github.entry.body ?? ""
            color: Kit.Theme.colors["muted.foreground"]
            font: Kit.Theme.fonts.detail
        }
    }
}
