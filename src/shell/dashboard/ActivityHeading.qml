pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The heading of the dashboard's activity: the title with the actor chips, then placeholders
// while the feed loads, or the text of an empty feed.
Column {
    id: heading
    required property Dashboard dashboard
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    // The section's top border sits at its top; the heading follows 1.5 rem below it.
    Item {
        width: heading.width
        height: 40 * heading.s + 1.5 * heading.rem
        Rectangle {
            objectName: "activity-border"
            width: parent.width
            height: 1
            color: Kit.Theme.colors.border
        }
        Text {
            id: activity_title
            textFormat: Text.PlainText
            x: 1.25 * heading.rem
            y: 1.5 * heading.rem
            width: chips.x - x - 0.5 * heading.rem
            height: 40 * heading.s
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: I18n.texts["dashboard.activity"]
            font: Kit.Theme.fonts.section_title
            color: Kit.Theme.colors.foreground
        }
        Row {
            id: chips
            x: parent.width - width - 1.25 * heading.rem
            anchors.verticalCenter: activity_title.verticalCenter
            spacing: 0.25 * heading.rem
            // Made only where the heading shows: the aside's rows all carry a heading.
            Repeater {
                model: heading.visible ? ["all", "people", "agents"] : []
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    required property int index
                    readonly property bool selected: heading.dashboard.actor_filter === index
                    readonly property string label_key: "dashboard.actors." + modelData
                    objectName: heading.visible ? "actors-" + modelData : ""
                    height: 28 * heading.s
                    width: chip_text.implicitWidth + 1.25 * heading.rem
                    radius: height / 2
                    border.width: 1
                    border.color: selected ? Kit.Theme.colors.foreground : Kit.Theme.colors.border
                    color: selected ? Kit.Theme.colors.foreground : "transparent"
                    Text {
                        id: chip_text
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: I18n.texts[chip.label_key]
                        font: Kit.Theme.fonts.meta_strong
                        color: chip.selected ? Kit.Theme.colors.background : Kit.Theme.colors["muted.foreground"]
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: heading.dashboard.set_actor_filter(chip.index)
                    }
                }
            }
        }
    }
    Column {
        visible: !heading.dashboard.activity_loaded
        x: 1.25 * heading.rem
        topPadding: 0.5 * heading.rem
        spacing: 0.75 * heading.rem
        Repeater {
            model: heading.visible && !heading.dashboard.activity_loaded ? 6 : 0
            delegate: Kit.Skeleton {
                width: heading.width - 2.5 * heading.rem
                height: 48 * heading.s
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: heading.dashboard.activity_empty.length > 0
        x: 1.25 * heading.rem
        width: heading.width - 2.5 * heading.rem
        wrapMode: Text.Wrap
        topPadding: 0.5 * heading.rem
        text: heading.dashboard.activity_empty
        font: Kit.Theme.fonts.small
        color: Kit.Theme.colors["muted.foreground"]
    }
}
