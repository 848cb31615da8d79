pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One row of the history feed: a day heading, a session header (the actor, the subject, the
// span of times), a change with its badge, title, detail, chips, values, marks, hash and time,
// or at the list's end the button of the next page (busy while `loading`).
Item {
    id: row
    required property string row_id
    required property int row_kind
    required property string text
    required property string scope
    required property string short_id
    required property string time
    required property bool struck
    required property bool has_avatar
    required property person_avatar avatar
    required property string detail
    required property var chips
    required property bool has_values
    required property string old_value
    required property string new_value
    required property string text_value
    required property bool has_text
    required property string reverted_by
    required property string hash
    required property string icon
    required property int tone
    required property bool is_undo
    required property bool first
    required property bool last
    required property bool selected
    required property bool marked
    required property bool point
    required property bool undone
    required property bool dimmed
    property bool loading: false
    signal picked()
    signal more()

    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color muted: Kit.Theme.colors["muted.foreground"]
    readonly property color danger: Kit.Theme.colors["danger.background"]
    readonly property color tone_color: row.marked ? row.danger
                                      : row.tone === 1 ? Appearance.green
                                      : row.tone === 2 ? row.danger
                                      : row.tone >= 3 ? Kit.Theme.colors["primary.background"] : row.muted

    objectName: (row_kind === 2 ? "history-change-" : "history-row-") + row_id
    opacity: dimmed ? 0.4 : 1
    width: ListView.view ? ListView.view.width : 0
    height: row_kind === 1 ? 30 * s + 0.25 * rem : row_kind === 2 ? 34 * s : part.height

    // Only the part of the row's kind is made: a feed of thousands of rows keeps its delegates
    // light. Each kind's Repeater holds one item or none (a Loader would make its item in a
    // context of its own, which this bound file refuses on Qt 6.4).
    Item {
        id: part
        height: childrenRect.height

        // The next page.
        Repeater {
            model: row.row_kind !== 0 && row.row_kind !== 1 && row.row_kind !== 2 ? 1 : 0
            delegate: Item {
                height: more_button.height + 0.5 * row.rem
                Kit.Button {
                    id: more_button
                    objectName: "history-more"
                    x: row.rem
                    y: 0.5 * row.rem
                    busy: row.loading
                    text: I18n.texts["dashboard.load_more"]
                    onClicked: row.more()
                }
            }
        }

        // Day heading: the date and a line to the end.
        Repeater {
            model: row.row_kind === 0 ? 1 : 0
            delegate: Row {
                id: day
                x: row.rem + 0.25 * row.rem
                width: row.width - 1.5 * row.rem - 0.5 * row.rem
                height: day_label.implicitHeight + 16 * row.s
                spacing: 0.5 * row.rem
                Kit.Label {
                    id: day_label
                    y: 10 * row.s
                    text: row.text
                    style: Kit.Theme.fonts.meta_strong
                    muted: true
                    wrapMode: Text.NoWrap
                }
                Rectangle {
                    anchors.verticalCenter: day_label.verticalCenter
                    width: Math.max(0, day.width - day_label.width - day.spacing)
                    height: Math.max(1, row.s)
                    color: Kit.Theme.colors.border
                }
            }
        }

        // Session header: the actor, the subject chip and the span of times.
        Repeater {
            model: row.row_kind === 1 ? 1 : 0
            delegate: Item {
                id: session
                x: row.rem + 0.5 * row.rem
                y: 0.25 * row.rem
                width: row.width - 1.5 * row.rem - row.rem
                height: 30 * row.s
                Row {
                    id: session_start
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * row.rem
                    PersonAvatar {
                        visible: row.has_avatar
                        width: 20 * row.s
                        height: 20 * row.s
                        anchors.verticalCenter: parent.verticalCenter
                        avatar: row.avatar
                    }
                    Kit.Label {
                        id: actor_name
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.text
                        style: Kit.Theme.fonts.caption_strong
                        wrapMode: Text.NoWrap
                    }
                    Rectangle {
                        id: scope_chip
                        objectName: "history-scope"
                        anchors.verticalCenter: parent.verticalCenter
                        // The id and the whole label when they fit; else the label is cut.
                        readonly property real id_width: row.short_id.length > 0 ? scope_id.implicitWidth + chip_row.spacing : 0
                        width: Math.max(0, Math.min(id_width + scope_label.implicitWidth + 14 * row.s,
                                                    session.width - actor_name.width - (row.has_avatar ? 20 * row.s + session_start.spacing : 0)
                                                    - session_time.width - 3 * session_start.spacing))
                        height: chip_row.implicitHeight + 4 * row.s
                        radius: 6 * row.s
                        color: Kit.Theme.colors["muted.background"]
                        clip: true
                        Row {
                            id: chip_row
                            x: 7 * row.s
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0.375 * row.rem
                            Kit.Label {
                                id: scope_id
                                visible: row.short_id.length > 0
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.short_id
                                style: Kit.Theme.fonts.mono_tiny
                                muted: true
                                wrapMode: Text.NoWrap
                            }
                            Kit.Label {
                                id: scope_label
                                objectName: "history-scope-label"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(0, scope_chip.width - 14 * row.s - scope_chip.id_width)
                                text: row.scope
                                style: Kit.Theme.fonts.caption
                                elide: Text.ElideRight
                                wrapMode: Text.NoWrap
                                // The strike line is drawn as an item: it has its own colour.
                                Rectangle {
                                    objectName: "history-scope-strike"
                                    visible: row.struck
                                    width: parent.width
                                    height: 1
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: row.muted
                                }
                            }
                        }
                    }
                }
                Kit.Label {
                    id: session_time
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    text: row.time
                    style: Kit.Theme.fonts.meta
                    muted: true
                    wrapMode: Text.NoWrap
                }
            }
        }

        // A change.
        Repeater {
            model: row.row_kind === 2 ? 1 : 0
            delegate: Rectangle {
                id: change
                x: row.rem
                width: row.width - 1.5 * row.rem
                height: row.height
                radius: 8 * row.s
                color: row.marked ? Kit.Theme.with_opacity(row.danger, 0.12)
                     : row.selected ? Kit.Theme.colors["accent.background"]
                     : Kit.Theme.with_opacity(Kit.Theme.colors["muted.background"], hover.hovered ? 0.5 : 0)
                border.width: row.point ? 2 : 0
                border.color: Kit.Theme.colors["primary.background"]
                HoverHandler { id: hover }

                // The session's line through the badges.
                Rectangle {
                    visible: !(row.first && row.last)
                    x: 22 * row.s
                    y: row.first ? 17 * row.s : 0
                    width: 2 * row.s
                    height: row.first || row.last ? 17 * row.s : parent.height
                    color: Kit.Theme.colors.border
                }

                Row {
                    id: parts
                    x: 12 * row.s
                    width: parent.width - x - 0.5 * row.rem
                    height: parent.height
                    spacing: 10 * row.s
                    readonly property real fixed: badge.width + values.width + text_value.width + point_chip.width
                                                  + undone_chip.width + hash.width + time.width
                    readonly property int shown: 4 + (values.visible ? 1 : 0) + (text_value.visible ? 1 : 0)
                                                 + (point_chip.visible ? 1 : 0) + (undone_chip.visible ? 1 : 0)

                    Rectangle {
                        id: badge
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22 * row.s
                        height: width
                        radius: width / 2
                        color: row.marked ? Kit.Theme.with_opacity(row.danger, 0.2)
                             : row.selected || row.is_undo ? Kit.Theme.colors["accent.background"] : Kit.Theme.colors["muted.background"]
                        Kit.Icon {
                            objectName: "history-icon-" + row.row_id
                            anchors.centerIn: parent
                            width: 14 * row.s
                            height: width
                            name: row.icon
                            color: row.tone_color
                        }
                    }
                    // Title, detail and chips, in the width the other parts leave.
                    Item {
                        id: title_group
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parts.width - parts.fixed - (parts.shown - 1) * parts.spacing)
                        height: parent.height
                        clip: true
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6 * row.s
                            Kit.Label {
                                id: title
                                objectName: "history-title-" + row.row_id
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, title_group.width)
                                text: row.text
                                style: Kit.Theme.fonts.caption_strong
                                elide: Text.ElideRight
                                wrapMode: Text.NoWrap
                                // The strike line is an item: marked and undone rows draw it in different colours.
                                Rectangle {
                                    objectName: "history-strike-" + row.row_id
                                    visible: row.marked || row.undone
                                    width: parent.width
                                    height: 1
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: row.marked ? row.danger : row.muted
                                }
                            }
                            Kit.Label {
                                objectName: "history-detail-" + row.row_id
                                visible: row.detail.length > 0
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, Math.max(0, title_group.width - title.width - parent.spacing))
                                text: row.detail
                                style: Kit.Theme.fonts.caption
                                muted: true
                                elide: Text.ElideRight
                                wrapMode: Text.NoWrap
                            }
                            Repeater {
                                model: row.chips
                                HistoryChip {
                                    required property var modelData
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.text
                                    color: modelData.background !== undefined ? modelData.background : Kit.Theme.colors["secondary.background"]
                                    text_color: modelData.foreground !== undefined ? modelData.foreground : Kit.Theme.colors["secondary.foreground"]
                                }
                            }
                        }
                    }
                    Row {
                        id: values
                        objectName: "history-values-" + row.row_id
                        visible: row.has_values
                        width: visible ? implicitWidth : 0
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.25 * row.rem
                        opacity: row.undone ? 0.55 : 1
                        HistoryValuePill {
                            anchors.verticalCenter: parent.verticalCenter
                            max_width: parts.width * 0.2
                            text: row.old_value
                            tint: row.danger
                            struck: true
                        }
                        Kit.Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "→"
                            style: Kit.Theme.fonts.caption
                            muted: true
                        }
                        HistoryValuePill {
                            anchors.verticalCenter: parent.verticalCenter
                            max_width: parts.width * 0.2
                            text: row.new_value
                            tint: Appearance.green
                        }
                    }
                    Kit.Label {
                        id: text_value
                        visible: row.has_text
                        width: visible ? Math.min(implicitWidth, parts.width * 0.3) : 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.text_value
                        style: Kit.Theme.fonts.caption
                        muted: true
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        maximumLineCount: 1
                    }
                    HistoryChip {
                        id: point_chip
                        objectName: "history-point-" + row.row_id
                        visible: row.point
                        width: visible ? implicitWidth : 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.texts["history.point"]
                        color: Kit.Theme.colors["primary.background"]
                        text_color: Kit.Theme.colors["primary.foreground"]
                    }
                    HistoryChip {
                        id: undone_chip
                        objectName: "history-undone-" + row.row_id
                        visible: row.reverted_by.length > 0
                        width: visible ? implicitWidth : 0
                        anchors.verticalCenter: parent.verticalCenter
                        max_width: parts.width * 0.25
                        text: row.reverted_by
                    }
                    Kit.Label {
                        id: hash
                        width: 58 * row.s
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.hash
                        style: Kit.Theme.fonts.mono_badge
                        muted: true
                        wrapMode: Text.NoWrap
                    }
                    Kit.Label {
                        id: time
                        width: 40 * row.s
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignRight
                        text: row.time
                        style: Kit.Theme.fonts.meta
                        muted: true
                        wrapMode: Text.NoWrap
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: row.row_kind === 2
                    onClicked: row.picked()
                }
            }
        }
    }
}
