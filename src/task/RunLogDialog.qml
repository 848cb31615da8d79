import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Task

// The log of one agent run: a placeholder while it loads, then the error line, the "empty"
// line or the whole text in the monospace face, scrolling inside the dialog past 560 px.
Kit.Dialog {
    id: dialog
    required property RunLog confirm
    readonly property real s: Kit.Theme.scale
    objectName: "run-log-dialog"
    title: I18n.texts["task.log"]
    width: Math.min(parent ? parent.width - 2 * rem : confirm.dialog_width, confirm.dialog_width)

    Kit.ScrollArea {
        id: area
        objectName: "run-log-scroll"
        width: parent.width
        height: Math.min(body.implicitHeight, 560 * dialog.s)
        Item {
            id: body
            width: area.width
            implicitHeight: dialog.confirm.state === RunLog.Loading ? 200 * dialog.s
                            : dialog.confirm.state === RunLog.Failed ? failed.implicitHeight
                            : dialog.confirm.empty ? empty.implicitHeight : output.implicitHeight
            height: implicitHeight
            Kit.Skeleton {
                objectName: "run-log-loading"
                visible: dialog.confirm.state === RunLog.Loading
                width: parent.width
                height: 200 * dialog.s
            }
            Kit.Label {
                id: failed
                objectName: "run-log-failed"
                visible: dialog.confirm.state === RunLog.Failed
                width: parent.width
                text: I18n.texts["task.log_failed"]
            }
            Kit.Label {
                id: empty
                objectName: "run-log-empty"
                visible: dialog.confirm.empty
                width: parent.width
                muted: true
                text: I18n.texts["task.log_empty"]
            }
            Text {
                id: output
                objectName: "run-log-text"
                visible: dialog.confirm.state === RunLog.Loaded && !dialog.confirm.empty
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: dialog.confirm.text
                color: Kit.Theme.colors["muted.foreground"]
                font: Kit.Theme.fonts.mono_lead
                lineHeightMode: Text.FixedHeight
                lineHeight: 12.5 * 1.6 * dialog.s
            }
        }
    }
}
