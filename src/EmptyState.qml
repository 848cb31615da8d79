import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// What a list or page shows when it has nothing: the mascot of the kind, a title and the
// caller's body (the default property).
Column {
    id: root
    // error_server, error_lost, error_forbidden, error_offline or empty_done
    property string kind: "empty_done"
    property string title
    property bool compact: false
    // The mascot's base size and the title's style, where a page sets its own.
    property real base: compact ? 112 : 180
    property font title_style: compact ? Kit.Theme.fonts.subheading : Kit.Theme.fonts.heading
    default property alias body: body_slot.data
    readonly property real s: Kit.Theme.scale
    spacing: (compact ? 6 : 12) * s
    topPadding: 12 * s
    bottomPadding: 12 * s

    MascotPicture {
        objectName: "empty-state-mascot"
        anchors.horizontalCenter: parent.horizontalCenter
        kind: root.kind
        base: root.base
    }
    Kit.Label {
        objectName: "empty-state-title"
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        style: root.title_style
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
    }
    Item {
        id: body_slot
        objectName: "empty-state-body"
        anchors.horizontalCenter: parent.horizontalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
