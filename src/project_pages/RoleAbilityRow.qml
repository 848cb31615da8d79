pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.ProjectPages

// One row of the abilities panel: a group's heading (upper-cased, muted), or an ability with its
// switch "ability-{key}" or its three scope buttons "ability-{key}-{scope}". The controls show
// the row's value and only report clicks; the page keeps the value.
Item {
    id: row
    required property int kind      // an AbilityRowKind
    required property string key
    required property string text
    required property bool on
    required property string scope
    property bool editable: false
    // The page's scope buttons (RolesPage.scopes), in order.
    property QtObject scope_choices: null
    signal switched(string key, bool on)
    signal scoped(string key, string scope)
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size

    objectName: kind === AbilityRowKind.Heading ? "ability-group-" + key : "ability-row-" + key
    implicitHeight: kind === AbilityRowKind.Heading ? heading.implicitHeight + 1.25 * rem : Math.max(44 * s, label.implicitHeight + 8 * s)

    Text {
        id: heading
        objectName: "ability-heading-" + row.key
        visible: row.kind === AbilityRowKind.Heading
        textFormat: Text.PlainText
        y: row.rem
        width: parent.width
        text: row.text
        font: Kit.Theme.fonts.chip
        color: Kit.Theme.colors["muted.foreground"]
        elide: Text.ElideRight
    }

    Text {
        id: label
        visible: row.kind !== AbilityRowKind.Heading
        textFormat: Text.PlainText
        anchors {
            left: parent.left; right: control.left; rightMargin: row.rem
            verticalCenter: parent.verticalCenter
        }
        text: row.text
        font: Kit.Theme.fonts.small
        color: Kit.Theme.colors.foreground
        wrapMode: Text.Wrap
    }

    Item {
        id: control
        visible: row.kind !== AbilityRowKind.Heading
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: row.kind === AbilityRowKind.Switch ? toggle.implicitWidth : scopes.width
        height: row.kind === AbilityRowKind.Switch ? toggle.implicitHeight : scopes.height

        Kit.Switch {
            id: toggle
            objectName: row.kind === AbilityRowKind.Switch ? "ability-" + row.key : ""
            visible: row.kind === AbilityRowKind.Switch
            controlled: true
            checked: row.on
            enabled: row.editable
            onToggled: (on) => row.switched(row.key, on)
        }

        Rectangle {
            id: scopes
            visible: row.kind === AbilityRowKind.Scoped
            width: buttons.implicitWidth + 4 * row.s
            height: buttons.implicitHeight + 4 * row.s
            radius: 9 * row.s
            color: Kit.Theme.colors["secondary.background"]
            Row {
                id: buttons
                x: 2 * row.s
                y: 2 * row.s
                spacing: 2 * row.s
                Repeater {
                    model: row.kind === AbilityRowKind.Scoped ? row.scope_choices : null
                    Kit.SmallButton {
                        required property string scope
                        required property string scope_text
                        readonly property bool marked: row.scope === scope
                        objectName: "ability-" + row.key + "-" + scope
                        text: scope_text
                        enabled: row.editable
                        text_color: marked ? Kit.Theme.colors["primary.foreground"] : Kit.Theme.colors["muted.foreground"]
                        base_color: marked ? Kit.Theme.colors["primary.background"] : "transparent"
                        onClicked: row.scoped(row.key, scope)
                    }
                }
            }
        }
    }

    Rectangle {
        visible: row.kind !== AbilityRowKind.Heading
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Kit.Theme.with_opacity(Kit.Theme.colors.border, 0.6)
    }
}
