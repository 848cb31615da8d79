pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Board

// One person or agent present on the board, in the filter bar: the avatar in a ring of their
// colour with a status dot, half faded while away. A press opens the task they are in; resting
// on it shows a card of what they are doing.
Item {
    id: item
    required property PresenceStrip strip
    required property color strip_background
    required property string person_id
    required property string label
    required property person_avatar avatar
    required property string ring_color
    required property bool is_agent
    required property int presence_state  // PresenceState
    required property string task_id
    required property bool task_loaded
    required property string task_title
    required property string task_excerpt
    required property string column_name
    required property string status_key
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "present-" + person_id
    implicitWidth: ring.width
    implicitHeight: ring.height
    opacity: presence_state === PresenceState.Away ? 0.55 : 1

    Rectangle {
        id: ring
        width: inner.width + 4
        height: width
        radius: (item.is_agent ? 9 : 15) * item.s
        color: item.ring_color
        Rectangle {
            id: inner
            anchors.centerIn: parent
            width: 24 * item.s + 2
            height: width
            radius: (item.is_agent ? 8 : 14) * item.s
            color: item.strip_background
            PersonAvatar {
                anchors.centerIn: parent
                width: 24 * item.s
                height: width
                avatar: item.avatar
            }
        }
    }
    // The status dot on the lower right corner, reaching 2 pixels beyond it.
    Rectangle {
        objectName: item.objectName + "-status"
        width: 11 * item.s
        height: width
        radius: width / 2
        x: ring.width + 2 - width
        y: ring.height + 2 - height
        color: item.strip_background
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1.5
            radius: width / 2
            color: item.presence_state === PresenceState.Away ? "transparent"
                 : item.presence_state === PresenceState.Agent ? Kit.Theme.colors["primary.background"]
                 : Kit.Theme.colors["success.background"]
            border.width: item.presence_state === PresenceState.Away ? 2 : 0
            border.color: Kit.Theme.colors["muted.foreground"]
        }
    }
    HoverHandler {
        cursorShape: item.task_id.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: item.task_id.length > 0
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: item.strip.open(item.task_id)
    }

    Kit.HoverCard {
        id: card
        objectName: "present-card-" + item.person_id
        target: item
        // At most six of these exist, so the body is made with the item.
        Column {
            width: 280 * item.s
            topPadding: 0.25 * item.rem
            bottomPadding: 0.25 * item.rem
            spacing: 0.5 * item.rem
            Row {
                spacing: 0.75 * item.rem
                PersonAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36 * item.s
                    height: width
                    avatar: item.avatar
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "present-card-name"
                        textFormat: Text.PlainText
                        text: item.label
                        color: Kit.Theme.colors.foreground
                        font: Kit.Theme.fonts.subheading
                    }
                    Text {
                        objectName: "present-card-status"
                        textFormat: Text.PlainText
                        text: I18n.texts[item.status_key] ?? ""
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.meta
                    }
                }
            }
            Rectangle {
                id: whereabouts
                objectName: "whereabouts-task"
                visible: item.task_id.length > 0
                width: 280 * item.s
                height: whereabouts_column.implicitHeight + item.rem
                radius: 10 * item.s
                color: whereabouts_hover.hovered ? Kit.Theme.colors["accent.background"]
                                                 : Kit.Theme.colors["muted.background"]
                Column {
                    id: whereabouts_column
                    x: 0.5 * item.rem
                    y: 0.5 * item.rem
                    width: parent.width - item.rem
                    spacing: 2 * item.s
                    Text {
                        visible: item.column_name.length > 0
                        width: parent.width
                        textFormat: Text.PlainText
                        text: item.column_name
                        elide: Text.ElideRight
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.hint
                    }
                    Text {
                        objectName: "whereabouts-title"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: item.task_loaded ? item.task_title : (I18n.texts["presence.elsewhere"] ?? "")
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        lineHeight: 1.3
                        color: item.task_loaded ? Kit.Theme.colors.foreground : Kit.Theme.colors["muted.foreground"]
                        font: item.task_loaded ? Kit.Theme.fonts.button : Kit.Theme.fonts.caption
                    }
                    Text {
                        visible: item.task_loaded && item.task_excerpt.length > 0
                        width: parent.width
                        textFormat: Text.PlainText
                        text: item.task_excerpt
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.meta
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: I18n.texts["presence.open"] ?? ""
                        color: Kit.Theme.colors["muted.foreground"]
                        font: Kit.Theme.fonts.note
                    }
                }
                HoverHandler {
                    id: whereabouts_hover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: {
                        card.close()
                        item.strip.open(item.task_id)
                    }
                }
            }
        }
    }
}
