pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// A project's environment: the agents' requests ("approve-{id}", "decline-{id}"), the .env file
// ("env-path", "env-share", the editor "env-content" in the monospace font, "env-save") and the
// keys each agent gets ("grant-{agent}-{key}"). The keys card's rows are made as the page scrolls
// them into view: a long file gives thousands of boxes.
Column {
    id: view
    required property EnvironmentSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: "environment-section"
    width: parent ? parent.width : implicitWidth
    spacing: 1.25 * rem

    Kit.Label {
        objectName: "env-description"
        width: parent.width
        text: I18n.texts["environment.description"]
        style: Kit.Theme.fonts.row_title
        muted: true
    }

    Kit.Label {
        objectName: "env-error"
        width: parent.width
        visible: view.section.load_state.failed
        text: I18n.texts["common.error"]
        style: Kit.Theme.fonts.small
        muted: true
    }
    Kit.Skeleton {
        objectName: "env-loading"
        width: parent.width
        height: 360 * view.s
        radius: 14 * view.s
        visible: !view.section.load_state.ready && !view.section.load_state.failed
    }

    SettingsCard {
        objectName: "env-requests"
        visible: view.section.load_state.ready && view.section.has_requests
        width: parent.width
        title: I18n.texts["env_requests.title"]

        Repeater {
            model: view.section.requests
            delegate: Rectangle {
                id: request
                required property string request_id
                required property string agent
                required property string text
                required property var reason
                readonly property bool has_reason: reason !== undefined && reason !== null
                objectName: "request-" + request_id
                width: parent.width
                height: lines.implicitHeight + 1.5 * view.rem
                radius: 12 * view.s
                color: "transparent"
                border.width: 1
                border.color: Kit.Theme.colors.border

                Column {
                    id: lines
                    x: 0.75 * view.rem
                    y: 0.75 * view.rem
                    width: parent.width - 1.5 * view.rem
                    spacing: 0.5 * view.rem

                    Flow {
                        width: parent.width
                        spacing: 0.25 * view.rem
                        Kit.Label {
                            objectName: "request-agent-" + request.request_id
                            width: Math.min(implicitWidth, parent.width)
                            text: request.agent
                            style: Kit.Theme.fonts.small
                            weight: Font.DemiBold
                        }
                        Kit.Label {
                            objectName: "request-text-" + request.request_id
                            width: Math.min(implicitWidth, parent.width)
                            text: request.text
                            style: Kit.Theme.fonts.small
                        }
                    }
                    Kit.Label {
                        objectName: "request-reason-" + request.request_id
                        visible: request.has_reason
                        width: parent.width
                        text: request.has_reason ? request.reason : ""
                        style: Kit.Theme.fonts.caption
                        muted: true
                    }
                    Row {
                        spacing: 0.5 * view.rem
                        Kit.Button {
                            objectName: "approve-" + request.request_id
                            pill: true
                            emphasised: true
                            implicitHeight: 32 * view.s
                            text: I18n.texts["env_requests.approve"]
                            onClicked: view.section.answer_request(request.request_id, true)
                        }
                        Kit.Button {
                            objectName: "decline-" + request.request_id
                            pill: true
                            ghost: true
                            implicitHeight: 32 * view.s
                            text: I18n.texts["env_requests.decline"]
                            onClicked: view.section.answer_request(request.request_id, false)
                        }
                    }
                }
            }
        }
    }

    SettingsCard {
        objectName: "env-file"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["environment.file.title"]

        SettingsField {
            objectName: "env-path-field"
            label: I18n.texts["environment.file.path"]
            hint: I18n.texts["environment.file.path_hint"]
            Kit.TextInput {
                objectName: "env-path"
                width: parent.width
                implicitHeight: 40 * view.s
                font: Kit.Theme.fonts.small
                placeholder: ".env"
                text: view.section.path_text
                onEdited: view.section.path_text = text
            }
        }
        SettingsRow {
            objectName: "env-share-row"
            label: I18n.texts["environment.file.share"]
            hint: I18n.texts["environment.file.share_hint"]
            Kit.CheckBox {
                objectName: "env-share"
                checked: view.section.share_all
                onToggled: (on) => view.section.share_all = on
            }
        }
        Kit.MultiLineInput {
            id: editor
            objectName: "env-content"
            width: parent.width
            minimum_rows: 8
            maximum_rows: 24
            placeholder: "APP_KEY=\u2026"
            text: view.section.content_text
            onEdited: view.section.content_text = text
            // The file is shown as code.
            Binding {
                target: editor.area
                property: "font"
                value: Kit.Theme.fonts.mono
            }
        }
        Item {
            width: parent.width
            height: save.implicitHeight
            Kit.Button {
                id: save
                objectName: "env-save"
                anchors.right: parent.right
                pill: true
                emphasised: true
                busy: view.section.saving
                implicitHeight: 40 * view.s
                side_padding: 20 * view.s
                style: Kit.Theme.fonts.label
                text: I18n.texts["settings.save"]
                onClicked: view.section.save()
            }
        }
    }

    SettingsCard {
        objectName: "env-keys"
        visible: view.section.load_state.ready && view.section.keys_shown
        width: parent.width
        title: I18n.texts["env_requests.agents"]
        hint: I18n.texts["env_requests.agents_hint"]

        PageScrolledList {
            id: key_list
            objectName: "env-key-rows"
            width: parent.width
            height: implicitHeight
            model: view.section.key_rows
            // An agent's label, or a run of its boxes.
            delegate: Item {
                id: row
                required property string row_id
                required property string agent_id
                required property string label
                required property var keys
                required property var ticked
                required property bool first
                readonly property bool head: label.length > 0
                // A block apart from the one above it; its boxes closer under its label.
                readonly property real gap: head ? (first ? 0 : view.rem) : (first ? 0.5 * view.rem : 0.75 * view.rem)
                width: key_list.width
                height: gap + (head ? title.implicitHeight : boxes.implicitHeight)

                Kit.Label {
                    id: title
                    objectName: "agent-label-" + row.agent_id
                    y: row.gap
                    width: parent.width
                    visible: row.head
                    text: row.label
                    style: Kit.Theme.fonts.small
                    weight: Font.DemiBold
                }
                Flow {
                    id: boxes
                    y: row.gap
                    width: parent.width
                    visible: !row.head
                    spacing: 0.75 * view.rem
                    Repeater {
                        model: row.head ? [] : row.keys
                        delegate: Kit.CheckBox {
                            required property string modelData
                            objectName: "grant-" + row.agent_id + "-" + modelData
                            text: modelData
                            checked: row.ticked.indexOf(modelData) >= 0
                            onToggled: (on) => view.section.toggle_key(row.agent_id, modelData, on)
                        }
                    }
                }
            }
        }
    }
}
