pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Vuro.Kit as Kit
import Vuro.App
import Vuro.ProjectPages

// The project's history page: the toolbar (search, the three filters, the number of loaded
// changes), the feed list beside the inspector column, and the bar of key hints.
Item {
    id: view
    required property HistoryPage page
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "history-page"
    focus: true
    Component.onCompleted: view.page.attach_keys(view)
    Keys.onPressed: event => {
        if (view.page.key_pressed(event.key, event.modifiers, event.nativeScanCode, event.text)) event.accepted = true
    }
    Connections {
        target: view.page
        function onFocus_search() { search.forceActiveFocus() }
    }

    Column {
        anchors.fill: parent

        Item {
          id: toolbar
          width: parent.width
          height: 2.5 * view.rem + 0.75 * view.rem * 2
          Kit.Label {
            objectName: "history-count"
            anchors { right: parent.right; rightMargin: view.rem; verticalCenter: parent.verticalCenter }
            text: I18n.plural(I18n.plurals["history.changes"], view.page.change_count)
            style: Kit.Theme.fonts.lead
            muted: true
            wrapMode: Text.NoWrap
          }
          Row {
            height: parent.height
            leftPadding: view.rem
            spacing: 0.5 * view.rem
            Kit.TextInput {
                id: search
                objectName: "history-search"
                anchors.verticalCenter: parent.verticalCenter
                width: 260 * view.s
                prefix_icon: "search"
                placeholder: I18n.texts["history.filters.search"]
                onEdited: view.page.search = text
            }
            MenuPopover {
                anchors.verticalCenter: parent.verticalCenter
                menu_id: "history-types-menu"
                builder: view.page.types_menu
                Kit.Button {
                    objectName: "history-types"
                    small: true
                    emphasised: view.page.types.length > 0
                    text: view.page.types.length > 0
                          ? I18n.texts["history.filters.types_count"].replace("%{count}", view.page.types.length)
                          : I18n.texts["history.filters.types"]
                    icon: "chevron-down"
                    icon_after: true
                    icon_size: 14 * view.s
                }
            }
            MenuPopover {
                anchors.verticalCenter: parent.verticalCenter
                menu_id: "history-people-menu"
                builder: view.page.people_menu
                Kit.Button {
                    objectName: "history-people"
                    small: true
                    emphasised: view.page.actor_count > 0
                    text: view.page.actor_count > 0
                          ? I18n.texts["history.filters.people_count"].replace("%{count}", view.page.actor_count)
                          : I18n.texts["history.filters.people"]
                    icon: "chevron-down"
                    icon_after: true
                    icon_size: 14 * view.s
                }
            }
            MenuPopover {
                anchors.verticalCenter: parent.verticalCenter
                menu_id: "history-period-menu"
                builder: view.page.period_menu
                Kit.Button {
                    objectName: "history-period"
                    small: true
                    emphasised: view.page.period.length > 0
                    text: I18n.texts["history.periods." + (view.page.period.length > 0 ? view.page.period : "all")]
                    icon: "chevron-down"
                    icon_after: true
                    icon_size: 14 * view.s
                }
            }
          }
        }

        Row {
            width: parent.width
            height: parent.height - toolbar.height - hints.height

            Item {
                id: list_column
                width: parent.width - inspector.width
                height: parent.height

                // The rollback being prepared: what it would undo, and the two choices.
                Rectangle {
                    id: banner
                    objectName: "history-rollback-banner"
                    visible: view.page.rollback_shown
                    x: view.rem
                    width: parent.width - 2 * view.rem
                    height: visible ? banner_column.implicitHeight + 28 * view.s : 0
                    radius: 14 * view.s
                    color: Kit.Theme.with_opacity(Kit.Theme.colors["primary.background"], 0.14)
                    Column {
                        id: banner_column
                        x: 14 * view.s
                        y: 14 * view.s
                        width: parent.width - 28 * view.s
                        spacing: 0.125 * view.rem
                        Kit.Label {
                            objectName: "history-rollback-title"
                            width: parent.width
                            text: I18n.fill(I18n.texts["history.rollback_banner"],
                                                  { task: view.page.rollback_task, time: view.page.rollback_time })
                            style: Kit.Theme.fonts.subheading
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                        }
                        Kit.Label {
                            objectName: "history-rollback-lead"
                            width: parent.width
                            text: (view.page.rollback_counting ? I18n.texts["history.rollback_counting"]
                                   : view.page.marked_count > 0 ? I18n.plural(I18n.plurals["history.rollback_lead"], view.page.marked_count)
                                   : I18n.texts["history.rollback_nothing"]) + " · " + view.page.rollback_hash
                            style: Kit.Theme.fonts.lead
                            wrapMode: Text.Wrap
                        }
                        Row {
                            topPadding: 0.5 * view.rem
                            spacing: 0.5 * view.rem
                            Kit.Button {
                                objectName: "history-rollback-cancel"
                                height: 32 * view.s
                                radius: 999 * view.s
                                side_padding: 14 * view.s
                                style: Kit.Theme.fonts.button
                                text: I18n.texts["history.rollback_cancel"]
                                onClicked: view.page.cancel_rollback()
                            }
                            Kit.Button {
                                objectName: "history-rollback-confirm"
                                visible: view.page.marked_count > 0
                                height: 32 * view.s
                                radius: 999 * view.s
                                side_padding: 14 * view.s
                                style: Kit.Theme.fonts.button
                                emphasised: true
                                icon: "rotate-ccw"
                                busy: view.page.rollback_applying
                                text: I18n.plural(I18n.plurals["history.rollback_confirm"], view.page.marked_count)
                                onClicked: view.page.apply_rollback()
                            }
                        }
                    }
                }

                Column {
                    objectName: "history-loading"
                    visible: !view.page.load_state.ready && !view.page.load_state.failed
                    x: view.rem
                    y: view.rem
                    width: parent.width - 2 * view.rem
                    spacing: 0.5 * view.rem
                    Repeater {
                        model: 8
                        Kit.Skeleton { width: parent.width; height: 30 * view.s; radius: 8 * view.s }
                    }
                }
                Kit.Label {
                    objectName: "history-error"
                    visible: view.page.load_state.failed
                    x: view.rem
                    y: view.rem
                    width: parent.width - 2 * view.rem
                    text: I18n.texts["common.error"]
                    style: Kit.Theme.fonts.small
                }
                Kit.Label {
                    objectName: "history-empty"
                    visible: view.page.load_state.ready && view.page.change_count === 0
                    x: view.rem
                    y: view.rem
                    width: parent.width - 2 * view.rem
                    text: view.page.filtered ? I18n.texts["history.empty_filtered"] : I18n.texts["history.empty"]
                    style: Kit.Theme.fonts.small
                    muted: true
                }

                ListView {
                    id: feed
                    objectName: "history-feed"
                    y: banner.height + (banner.visible ? 0.5 * view.rem : 0)
                    width: parent.width
                    height: parent.height - y
                    visible: view.page.load_state.ready
                    clip: true
                    bottomMargin: view.rem
                    boundsBehavior: Flickable.StopAtBounds
                    model: view.page.rows
                    T.ScrollBar.vertical: Kit.ScrollBar {}
                    delegate: HistoryFeedRow {
                        loading: view.page.paging
                        onPicked: {
                            view.page.select(row_id)
                            view.forceActiveFocus()
                        }
                        onMore: view.page.load_more()
                    }
                }
            }

            Rectangle {
                id: inspector
                objectName: "history-inspector"
                width: 420 * view.s
                height: parent.height
                color: Kit.Theme.colors["muted.background"]
                Rectangle { width: 1; height: parent.height; color: Kit.Theme.colors.border }
                Kit.Label {
                    objectName: "history-pick"
                    visible: !inspected.visible
                    x: 1.25 * view.rem
                    y: 1.25 * view.rem
                    width: parent.width - 2.5 * view.rem
                    text: I18n.texts["history.pick"]
                    style: Kit.Theme.fonts.small
                    muted: true
                }
                HistoryInspector {
                    id: inspected
                    objectName: "history-inspected"
                    visible: item.id !== undefined
                    x: 1
                    width: parent.width - 1
                    height: parent.height
                    page: view.page
                }
            }
        }

        Rectangle {
            id: hints
            width: parent.width
            height: 28 * view.s
            color: Kit.Theme.colors.background
            Rectangle { width: parent.width; height: 1; color: Kit.Theme.colors.border }
            Row {
                x: view.rem
                anchors.verticalCenter: parent.verticalCenter
                spacing: view.rem
                Row {
                    spacing: 0.375 * view.rem
                    Kit.KeyHint { binding: "up" }
                    Kit.KeyHint { binding: "down" }
                    Kit.Label { text: I18n.texts["history.hint_select"]; style: Kit.Theme.fonts.meta; muted: true; wrapMode: Text.NoWrap }
                }
                Row {
                    spacing: 0.375 * view.rem
                    Kit.KeyHint { binding: "enter" }
                    Kit.Label { text: I18n.texts["history.hint_open"]; style: Kit.Theme.fonts.meta; muted: true; wrapMode: Text.NoWrap }
                }
                Row {
                    spacing: 0.375 * view.rem
                    Kit.KeyHint { binding: "secondary-z" }
                    Kit.Label { text: I18n.texts["history.hint_undo"]; style: Kit.Theme.fonts.meta; muted: true; wrapMode: Text.NoWrap }
                }
                Row {
                    spacing: 0.375 * view.rem
                    Kit.KeyHint { binding: "/" }
                    Kit.Label { text: I18n.texts["history.hint_search"]; style: Kit.Theme.fonts.meta; muted: true; wrapMode: Text.NoWrap }
                }
            }
        }
    }
}
