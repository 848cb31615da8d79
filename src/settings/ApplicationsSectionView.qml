pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The applications section: one card whose heading is always there; below it a placeholder
// until the list arrives, the error text when the first load failed, "No applications
// installed." for an empty list, else one row per installation ("application-{id}") with its
// revoke button "revoke-{id}".
SettingsCard {
    id: view
    required property ApplicationsSection section
    readonly property real s: Kit.Theme.scale

    objectName: "applications-section"
    width: parent ? parent.width : implicitWidth
    title: I18n.texts["settings.sections.project_applications"]
    hint: I18n.texts["project_applications.description"]

    Kit.Skeleton {
        objectName: "applications-loading"
        visible: !view.section.load_state.ready && !view.section.load_state.failed
        width: parent.width
        height: 120 * view.s
        radius: 12 * view.s
    }

    Kit.Label {
        objectName: "applications-error"
        visible: view.section.load_state.failed
        width: parent.width
        text: I18n.texts["common.error"]
    }

    Kit.Label {
        objectName: "applications-empty"
        visible: view.section.load_state.ready && view.section.count === 0
        width: parent.width
        text: I18n.texts["project_applications.empty"]
        muted: true
    }

    Column {
        objectName: "applications-list"
        visible: view.section.load_state.ready && view.section.count > 0
        width: parent.width
        spacing: 0.5 * view.rem

        Repeater {
            model: view.section.rows
            delegate: Rectangle {
                id: row
                required property string application_id
                required property string name
                required property string status
                required property bool available
                required property string availability
                required property string scopes
                readonly property real pad: 0.75 * view.rem
                readonly property color state_color: available ? Appearance.green : Kit.Theme.colors["muted.foreground"]

                objectName: "application-" + application_id
                width: parent.width
                height: Math.max(texts.implicitHeight, revoke.implicitHeight) + 2 * pad
                radius: 12 * view.s
                color: "transparent"
                // One pixel whatever the scale.
                border.width: 1
                border.color: Kit.Theme.colors.border

                Column {
                    id: texts
                    x: row.pad
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 3 * row.pad - revoke.width
                    spacing: 0.25 * view.rem

                    Row {
                        id: title_line
                        width: parent.width
                        spacing: 0.5 * view.rem
                        Kit.Label {
                            objectName: "application-name-" + row.application_id
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, title_line.width - status_text.width - availability_text.width
                                                           - 2 * title_line.spacing)
                            text: row.name
                            weight: Font.DemiBold
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                        }
                        Kit.Label {
                            id: status_text
                            objectName: "application-status-" + row.application_id
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.status
                            style: Kit.Theme.fonts.tiny
                            weight: Font.Normal
                            wrapMode: Text.NoWrap
                            color: row.state_color
                        }
                        Kit.Label {
                            id: availability_text
                            objectName: "application-availability-" + row.application_id
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.availability
                            style: Kit.Theme.fonts.tiny
                            weight: Font.Normal
                            wrapMode: Text.NoWrap
                            color: row.state_color
                        }
                    }
                    Kit.Label {
                        objectName: "application-scopes-" + row.application_id
                        width: parent.width
                        text: row.scopes
                        style: Kit.Theme.fonts.tiny
                        weight: Font.Normal
                        muted: true
                    }
                }

                Kit.Button {
                    id: revoke
                    objectName: "revoke-" + row.application_id
                    anchors.right: parent.right
                    anchors.rightMargin: row.pad
                    anchors.verticalCenter: parent.verticalCenter
                    pill: true
                    text: I18n.texts["project_applications.revoke"]
                    onClicked: view.section.confirm_revoke(revoke, row.application_id)
                }
            }
        }
    }
}
