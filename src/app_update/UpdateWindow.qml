import QtQuick
import QtQuick.Window
import Vuro.Kit as Kit
import Vuro.App
import Vuro.AppUpdate

// The update window: the parcel mascot, the offered version, a short explanation and what the
// update's state allows: update or later, the download's progress, the installing notice, or
// the failure with a retry and the download page.
Window {
    id: window
    required property UpdateWindowModel model
    readonly property AppUpdate update: model.update
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "update-window"
    title: I18n.texts["app_update.window_title"]
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Kit.Theme.colors.background

    Rectangle {
        id: root
        anchors.fill: parent
        color: Kit.Theme.colors.background

        // A press anywhere outside the buttons moves the window, as a title bar would.
        MouseArea {
            anchors.fill: parent
            onPressed: window.startSystemMove()
        }
        Row {
            anchors { right: parent.right; top: parent.top; margins: 9 }
            spacing: 6
            Kit.WindowControl { objectName: "update-window-close"; kind: "close"; onClicked: window.close() }
        }

        Column {
            id: upper
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: actions.top
                      leftMargin: 32 * window.s; rightMargin: 32 * window.s; topMargin: 36 * window.s; bottomMargin: 24 * window.s }
            spacing: window.rem * 0.75
            topPadding: Math.max(0, (height - implicitHeight) / 2)

            Image {
                objectName: "update-picture"
                anchors.horizontalCenter: parent.horizontalCenter
                source: Appearance.pictures.mascot_parcel
                width: 108 * window.s
                height: 180 * window.s
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            AccentBadge {
                objectName: "update-badge"
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.fill(I18n.texts["app_update.badge"], {"version": window.update ? window.update.version : ""})
            }
            Kit.Label {
                objectName: "update-title"
                width: parent.width
                topPadding: window.rem * 0.75
                horizontalAlignment: Text.AlignHCenter
                text: I18n.texts["app_update.title"]
                style: Kit.Theme.fonts.title
                lineHeightMode: Text.FixedHeight
                lineHeight: Kit.Theme.fonts.title_line_height
            }
            Kit.Label {
                objectName: "update-lead"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.fill(I18n.texts["app_update.lead"], {"current": window.model.current_version})
                style: Kit.Theme.fonts.small
                muted: true
            }
        }

        Column {
            id: actions
            objectName: "update-actions"
            readonly property int status: window.update ? window.update.status : AppUpdate.Idle
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                      leftMargin: 32 * window.s; rightMargin: 32 * window.s; bottomMargin: 28 * window.s }
            spacing: window.rem * 0.5

            // Idle: the offer.
            Kit.Button {
                objectName: "update"
                visible: actions.status === AppUpdate.Idle
                width: parent.width
                emphasised: true
                text: I18n.texts["app_update.update"]
                onClicked: window.update.update()
            }
            Kit.Button {
                objectName: "later"
                visible: actions.status === AppUpdate.Idle
                width: parent.width
                text: I18n.texts["app_update.later"]
                onClicked: window.update.dismiss()
            }
            // Downloading: the bar and the megabytes.
            Kit.ProgressBar {
                objectName: "download"
                visible: actions.status === AppUpdate.Downloading
                width: parent.width
                value: window.model.percent
            }
            Kit.Label {
                objectName: "download-text"
                visible: actions.status === AppUpdate.Downloading
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.fill(I18n.texts["app_update.downloading"], {"received": window.model.received_mb, "total": window.model.total_mb})
                style: Kit.Theme.fonts.small
                muted: true
            }
            // Installing: the sliding bar and the notice.
            Kit.ProgressBar {
                objectName: "install"
                visible: actions.status === AppUpdate.Installing
                width: parent.width
                indeterminate: true
            }
            Kit.Label {
                objectName: "install-text"
                visible: actions.status === AppUpdate.Installing
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.texts["app_update.installing"]
                style: Kit.Theme.fonts.small
                muted: true
            }
            // Failed: the message, try again, or the site.
            Kit.Label {
                objectName: "failure"
                visible: actions.status === AppUpdate.Failed
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: window.update ? window.update.failure : ""
                style: Kit.Theme.fonts.small
                color: Kit.Theme.colors["danger.background"]
            }
            Kit.Button {
                objectName: "retry"
                visible: actions.status === AppUpdate.Failed
                width: parent.width
                emphasised: true
                text: I18n.texts["app_update.retry"]
                onClicked: window.update.update()
            }
            Kit.Button {
                objectName: "site"
                visible: actions.status === AppUpdate.Failed
                width: parent.width
                text: I18n.texts["app_update.from_site"]
                onClicked: window.model.open_download_page()
            }
        }
    }
}
