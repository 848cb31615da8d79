import QtQuick
import Vuro.Kit as Kit
import Vuro.App

// One entry of the roles list ("owner" or "role-{id}"): the icon on a tile of its colour, the
// name, the member count and the badge; the open entry is drawn selected, the others highlight
// under the pointer.
Rectangle {
    id: row
    required property string role_id
    required property string name
    required property bool owner
    required property int members
    required property string badge_key
    required property string icon
    required property color tint
    required property bool selected
    signal chosen(string role_id)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    // A colour that did not read falls back to the theme's.
    readonly property color shown_tint: tint.valid ? tint : Kit.Theme.colors["primary.background"]

    objectName: owner ? "owner" : "role-" + role_id
    implicitHeight: Math.max(52 * s, texts.implicitHeight + 16 * s)
    radius: 12 * s
    color: selected ? Kit.Theme.colors["list.active.background"]
         : area.containsMouse ? Kit.Theme.colors["list.hover.background"] : "transparent"

    Rectangle {
        id: tile
        anchors { left: parent.left; leftMargin: 10 * row.s; verticalCenter: parent.verticalCenter }
        width: 32 * row.s
        height: width
        radius: 10 * row.s
        color: Kit.Theme.with_opacity(row.shown_tint, 0.16)
        Kit.Icon {
            objectName: row.objectName + "-icon"
            anchors.centerIn: parent
            width: 16 * row.s
            height: width
            name: row.icon
            color: row.shown_tint
        }
    }
    Column {
        id: texts
        anchors {
            left: tile.right; leftMargin: 10 * row.s
            right: badge.visible ? badge.left : parent.right; rightMargin: 10 * row.s
            verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: row.objectName + "-name"
            textFormat: Text.PlainText
            width: parent.width
            text: row.owner ? I18n.texts["roles.owner"] : row.name
            font: Kit.Theme.fonts.label
            color: Kit.Theme.colors.foreground
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        Text {
            objectName: row.objectName + "-members"
            visible: !row.owner
            textFormat: Text.PlainText
            width: parent.width
            text: I18n.plural(I18n.plurals["roles.members"], row.members)
            font: Kit.Theme.fonts.meta
            color: Kit.Theme.colors["muted.foreground"]
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }
    Rectangle {
        id: badge
        objectName: row.objectName + "-badge"
        visible: row.badge_key.length > 0
        anchors { right: parent.right; rightMargin: 10 * row.s; verticalCenter: parent.verticalCenter }
        width: badge_text.implicitWidth + 12 * row.s
        height: badge_text.implicitHeight + 4 * row.s
        radius: 5 * row.s
        color: Kit.Theme.colors["muted.background"]
        Text {
            id: badge_text
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: row.badge_key.length > 0 ? I18n.texts[row.badge_key] : ""
            font: Kit.Theme.fonts.note
            color: Kit.Theme.colors["muted.foreground"]
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen(row.role_id)
    }
}
