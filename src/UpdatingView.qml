import QtQuick
import Vuro.Kit as Kit
import Vuro.App

Rectangle {
    id: page
    required property UpdatingPage model
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "updating-page"
    color: Kit.Theme.colors.background

    Column {
        anchors.centerIn: parent
        spacing: page.rem * 1.25

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180 * page.s
            height: 213 * page.s
            Image {
                id: mascot
                objectName: "mascot"
                property real t  // driven by the animation below, from 0
                source: Appearance.pictures.mascot_sleeping
                width: parent.width
                height: parent.height
                y: -6 * Math.sin(Math.PI * t) * page.s
                fillMode: Image.PreserveAspectFit
                NumberAnimation on t {
                    from: 0; to: 1; duration: 3200
                    loops: Animation.Infinite
                    running: Kit.Theme.animation_ms > 0
                }
            }
        }
        AccentBadge {
            objectName: "badge"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.texts["updating.badge"]
        }
        Kit.Label {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.texts["updating.title"]
            style: Kit.Theme.fonts.display
            lineHeightMode: Text.FixedHeight
            lineHeight: Kit.Theme.fonts.display_line_height
        }
        Kit.Label {
            objectName: "lead"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 440 * page.s)
            horizontalAlignment: Text.AlignHCenter
            text: I18n.texts["updating.lead"]
            muted: true
        }
        Rectangle {
            objectName: "progress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240 * page.s
            height: 4
            radius: 2
            clip: true
            color: Kit.Theme.colors["muted.background"]
            Rectangle {
                objectName: "progress-slide"
                property real t  // driven by the animation below, from 0
                width: 90 * page.s
                height: parent.height
                radius: 2
                x: ViewSteps.sliding_bar_left(t, page.s)
                color: Kit.Theme.colors["primary.background"]
                NumberAnimation on t {
                    from: 0; to: 1; duration: ViewSteps.progress_slide_ms
                    loops: Animation.Infinite
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: page.rem
            Kit.Button {
                objectName: "check-now"
                text: I18n.texts["updating.check_now"]
                onClicked: page.model.check_now()
            }
            Kit.Label {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.texts["updating.waiting"]
                style: Kit.Theme.fonts.small
                muted: true
                wrapMode: Text.NoWrap
            }
        }
    }
}
