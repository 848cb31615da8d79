import QtQuick
import Vuro.Kit as Kit
import Vuro.App

Rectangle {
    id: page
    required property UpdatingPage model
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    objectName: "updating-page"
    color: Kit.Theme.color("background", Kit.Theme.revision)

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
                source: Kit.Theme.dark ? "qrc:/vuro/images/mascot_sleeping_dark.png"
                                       : "qrc:/vuro/images/mascot_sleeping.png"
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
            text: I18n.t("updating.badge", I18n.locale)
        }
        Kit.Label {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("updating.title", I18n.locale)
            font.family: "Unbounded"
            font.pixelSize: 30 * page.s
            font.weight: Font.Bold
            lineHeightMode: Text.FixedHeight
            lineHeight: 38 * page.s
        }
        Kit.Label {
            objectName: "lead"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 440 * page.s)
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t("updating.lead", I18n.locale)
            muted: true
        }
        Rectangle {
            objectName: "progress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240 * page.s
            height: 4
            radius: 2
            clip: true
            color: Kit.Theme.color("muted.background", Kit.Theme.revision)
            Rectangle {
                objectName: "progress-slide"
                property real t  // driven by the animation below, from 0
                width: 90 * page.s
                height: parent.height
                radius: 2
                x: ViewSteps.sliding_bar_left(t, page.s)
                color: Kit.Theme.color("primary.background", Kit.Theme.revision)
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
                text: I18n.t("updating.check_now", I18n.locale)
                onClicked: page.model.check_now()
            }
            Kit.Label {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("updating.waiting", I18n.locale)
                rem: 0.875
                muted: true
                wrapMode: Text.NoWrap
            }
        }
    }
}
