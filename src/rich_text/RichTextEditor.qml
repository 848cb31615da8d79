pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vuro.Kit
import Vuro.RichText

// A rich-text field: the editor's blocks, and while an "@" query has matches the mention picker
// under the "@", above everything in the window and never taking the keyboard focus.
Item {
    id: root
    objectName: "rich-text"
    required property RichEditor editor
    // The item that takes the keyboard focus.
    readonly property Item input: area
    implicitHeight: area.implicitHeight

    RichTextArea {
        id: area
        objectName: "rich-text-area"
        width: parent.width
        height: implicitHeight
        editor: root.editor
    }

    PopoverFrame {
        id: picker
        objectName: "mention-list"
        readonly property Item host: root.Window.contentItem
        readonly property real margin: 8 * Theme.scale
        parent: host ?? root
        visible: area.mention_open && host !== null
        z: 1000
        width: 260 * Theme.scale
        height: rows.implicitHeight + 8 * Theme.scale
        x: Math.max(margin, Math.min(area.mention_point.x, (host ? host.width : 0) - width - margin))
        y: Math.max(margin, Math.min(area.mention_point.y, (host ? host.height : 0) - height - margin))

        Column {
            id: rows
            x: 4 * Theme.scale
            y: 4 * Theme.scale
            width: parent.width - 8 * Theme.scale
            Repeater {
                model: root.editor ? root.editor.mention_candidates : null
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property var model
                    objectName: "mention-" + row.model.id
                    width: rows.width
                    height: Math.max(avatar.height, name.implicitHeight) + 8 * Theme.scale
                    radius: 8 * Theme.scale
                    color: row.index === root.editor.mention_index || hover.hovered
                           ? Theme.colors["accent.background"] : "transparent"

                    HoverHandler {
                        id: hover
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        gesturePolicy: TapHandler.WithinBounds
                        onPressedChanged: if (pressed) root.editor.pick_candidate(row.index)
                    }
                    // The person's own avatar: the picture once it loads, else the initials on
                    // the person's colour (the label's initial when the owner gave none).
                    Rectangle {
                        id: avatar
                        objectName: "mention-avatar"
                        readonly property var person: row.model.avatar
                        readonly property bool has_person: person !== undefined && person !== null
                        readonly property string picture_source: has_person ? String(person.picture_source) : ""
                        x: 8 * Theme.scale
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22 * Theme.scale
                        height: width
                        radius: (row.model.is_agent ? 0.3 : 0.5) * width
                        color: has_person ? person.color
                               : row.model.is_agent ? Theme.colors["secondary.background"] : Theme.colors["primary.background"]
                        Text {
                            anchors.centerIn: parent
                            visible: picture.status !== Image.Ready
                            text: avatar.has_person ? avatar.person.initials
                                                    : String(row.model.label).charAt(0).toUpperCase()
                            textFormat: Text.PlainText
                            color: avatar.has_person ? Theme.colors["avatar.foreground"]
                                   : row.model.is_agent ? Theme.colors["secondary.foreground"] : Theme.colors["primary.foreground"]
                            font.family: Theme.fonts.initial.family
                            font.weight: Font.DemiBold
                            font.pixelSize: Math.max(1, avatar.width * 0.4)
                        }
                        Image {
                            id: picture
                            objectName: "mention-picture"
                            anchors.fill: parent
                            visible: status === Image.Ready
                            source: avatar.picture_source
                            sourceSize.width: width * Screen.devicePixelRatio
                            sourceSize.height: height * Screen.devicePixelRatio
                            asynchronous: true
                            cache: true
                        }
                    }
                    Text {
                        id: name
                        anchors.left: avatar.right
                        anchors.leftMargin: 8 * Theme.scale
                        anchors.right: parent.right
                        anchors.rightMargin: 8 * Theme.scale
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.model.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: picker.text_color
                        font: Theme.fonts.caption
                    }
                }
            }
        }
    }
}
