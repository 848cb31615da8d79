pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The "Devices" section: one card with the account's tokens in the service's order, a 120 high
// skeleton until the first list came, "settings.sessions_empty" for none. The token of this app
// carries the "This device" badge; every other has its "revoke-{id}" button (no confirmation).
Column {
    id: view
    required property SessionsSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "sessions-section"
    width: parent ? parent.width : implicitWidth

    SettingsCard {
        objectName: "sessions-card"
        width: parent.width
        title: I18n.texts["settings.sessions"]
        hint: I18n.texts["settings.sessions_hint"]

        Kit.Skeleton {
            objectName: "sessions-loading"
            visible: !view.section.load_state.ready
            width: parent.width
            height: 120 * view.s
        }
        Kit.Label {
            objectName: "sessions-empty"
            visible: view.section.load_state.ready && view.section.rows.count === 0
            width: parent.width
            text: I18n.texts["settings.sessions_empty"]
            muted: true
        }
        // Only the rows in the page's view are made.
        PageScrolledList {
            id: token_list
            objectName: "sessions-list"
            visible: view.section.load_state.ready && view.section.rows.count > 0
            width: parent.width
            model: view.section.rows
            delegate: Item {
                id: row
                required property string token_id
                required property string name
                required property bool is_current
                required property string meta
                objectName: "token-" + token_id
                width: token_list.width
                implicitHeight: Math.max(left.implicitHeight, revoke.visible ? revoke.height : 0) + 1.5 * view.rem

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Kit.Theme.colors.border
                }
                Column {
                    id: left
                    anchors.left: parent.left
                    anchors.right: revoke.visible ? revoke.left : parent.right
                    anchors.rightMargin: revoke.visible ? 0.75 * view.rem : 0
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        width: parent.width
                        spacing: 0.5 * view.rem
                        Kit.Label {
                            objectName: "token-name-" + row.token_id
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + parent.spacing : 0))
                            text: row.name
                            style: Kit.Theme.fonts.small
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            id: badge
                            objectName: "this-device-" + row.token_id
                            visible: row.is_current
                            anchors.verticalCenter: parent.verticalCenter
                            width: badge_text.implicitWidth + view.rem
                            height: badge_text.implicitHeight + 4 * view.s
                            radius: 6 * view.s
                            color: Qt.alpha(Kit.Theme.colors["primary.background"], 0.12)
                            Kit.Label {
                                id: badge_text
                                anchors.centerIn: parent
                                text: I18n.texts["settings.this_device"]
                                style: Kit.Theme.fonts.note
                                color: Kit.Theme.colors["primary.background"]
                                wrapMode: Text.NoWrap
                            }
                        }
                    }
                    Kit.Label {
                        objectName: "token-meta-" + row.token_id
                        width: parent.width
                        text: row.meta
                        style: Kit.Theme.fonts.meta
                        muted: true
                    }
                }
                Kit.Button {
                    id: revoke
                    objectName: "revoke-" + row.token_id
                    visible: !row.is_current
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    pill: true
                    text: I18n.texts["settings.revoke"]
                    onClicked: view.section.revoke(row.token_id)
                }
            }
        }
    }
}
