pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// One project of the dashboard's projects block: badge, name, updated time, my counts, the
// agents at work and the strip of its columns.
Rectangle {
    id: card
    required property string project_id
    required property string slug
    required property string name
    required property string project_color
    required property string avatar_url
    required property string counts
    required property bool overdue
    required property string updated
    required property var segments
    required property int live
    signal opened(string slug)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "project-" + project_id
    implicitHeight: content.implicitHeight + 1.5 * rem
    radius: 12 * s
    border.width: 1
    border.color: Kit.Theme.colors.border
    color: Appearance.surface

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 0.875 * card.rem; topMargin: 0.75 * card.rem }
        spacing: 0.625 * card.rem
        Row {
            spacing: 10 * card.s
            width: parent.width
            ProjectBadge {
                size: 32 * card.s
                name: card.name
                color_text: card.project_color
                avatar_url: card.avatar_url
            }
            Column {
                width: parent.width - 42 * card.s - (live_badge.visible ? live_badge.width + 10 * card.s : 0)
                Text {
                    objectName: "project-name-" + card.project_id
                    textFormat: Text.PlainText
                    width: parent.width
                    text: card.name
                    elide: Text.ElideRight
                    font: Kit.Theme.fonts.subheading
                    color: Kit.Theme.colors.foreground
                }
                Text {
                    textFormat: Text.PlainText
                    visible: card.updated.length > 0
                    width: parent.width
                    elide: Text.ElideRight
                    text: card.updated
                    font: Kit.Theme.fonts.meta
                    color: Kit.Theme.colors["muted.foreground"]
                }
            }
            LiveBadge {
                id: live_badge
                visible: card.live > 0
                text: card.live
            }
        }
        Text {
            objectName: "project-counts-" + card.project_id
            textFormat: Text.PlainText
            // A narrow card (two to a row at a large scale) breaks the counts over lines
            // rather than running them past its edge.
            width: parent.width
            wrapMode: Text.Wrap
            text: card.counts
            font: Kit.Theme.fonts.meta
            color: card.overdue ? Kit.Theme.colors["danger.background"] : Kit.Theme.colors["muted.foreground"]
        }
        Rectangle {
            width: parent.width
            height: 4 * card.s
            radius: height / 2
            clip: true
            color: card.segments.length > 0 ? "transparent" : Kit.Theme.colors["muted.background"]
            Row {
                id: strip
                anchors.fill: parent
                spacing: 2 * card.s
                readonly property real total: {
                    let sum = 0
                    for (const segment of card.segments) sum += segment.grow
                    return sum
                }
                Repeater {
                    model: card.segments
                    delegate: Rectangle {
                        required property var modelData
                        height: parent.height
                        width: strip.total > 0 ? (strip.width - (card.segments.length - 1) * strip.spacing) * modelData.grow / strip.total : 0
                        color: ProjectBadgeStyle.segment_color(modelData.color)
                    }
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.opened(card.slug)
    }
}
