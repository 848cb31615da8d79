import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// One row of the activity feed: a day heading, or an event with its actor, action, project and
// time.
Item {
    id: row
    required property string key
    required property bool heading
    required property string text
    required property string action
    required property string project_name
    required property string project_color
    required property string when
    required property person_avatar avatar
    required property bool has_avatar
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    implicitHeight: heading ? heading_text.implicitHeight + 1.25 * rem : event_column.implicitHeight + 1.5 * rem

    Text {
        id: heading_text
        textFormat: Text.PlainText
        visible: row.heading
        x: 1.25 * row.rem + 0.25 * row.rem
        y: 1 * row.rem
        text: row.text
        font: Kit.Theme.fonts.overline
        color: Kit.Theme.colors["muted.foreground"]
    }
    PersonAvatar {
        visible: !row.heading && row.has_avatar
        x: 1.5 * row.rem
        y: 0.75 * row.rem
        avatar: row.avatar
        width: 28 * row.s
        height: width
    }
    Column {
        id: event_column
        visible: !row.heading
        x: 1.5 * row.rem + (row.has_avatar ? 28 * row.s + 0.75 * row.rem : 0)
        y: 0.75 * row.rem
        width: row.width - x - 1.5 * row.rem
        spacing: 0.375 * row.rem
        Text {
            textFormat: Text.PlainText
            width: parent.width
            elide: Text.ElideRight
            text: row.text
            font: Kit.Theme.fonts.caption_strong
            color: Kit.Theme.colors.foreground
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: row.action
            font: Kit.Theme.fonts.caption
            color: Kit.Theme.colors["muted.foreground"]
        }
        Row {
            spacing: 0.5 * row.rem
            ProjectChip {
                visible: row.project_name.length > 0
                name: row.project_name
                color_text: row.project_color
            }
            Text {
                textFormat: Text.PlainText
                text: row.when
                font: Kit.Theme.fonts.mono_small
                color: Kit.Theme.colors["muted.foreground"]
            }
        }
    }
}
