pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Shell

// The head of the dashboard's aside: the title of the agents at work with their number, shown
// while any agent runs. The list makes it in a context of its own; the aside sets `dashboard`.
Column {
    id: header
    property Dashboard dashboard: null
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property int runs: dashboard !== null ? dashboard.agent_runs : 0

    objectName: "agents-section"
    visible: runs > 0
    height: visible ? implicitHeight : 0
    leftPadding: 1.25 * rem
    topPadding: 1.5 * rem
    Row {
        height: 40 * header.s
        spacing: 0.5 * header.rem
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.texts["dashboard.agents_now"]
            font: Kit.Theme.fonts.section_title
            color: Kit.Theme.colors.foreground
        }
        CountPill {
            objectName: "agents-count"
            anchors.verticalCenter: parent.verticalCenter
            text: header.runs
        }
    }
}
