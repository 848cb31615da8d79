import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Card
import Vuro.Task

// One member in the add menu of the assignees; choosing assigns them.
SmallButton {
    id: row
    required property var modelData   // {id, name, avatar}
    required property TaskPanel panel
    signal picked()
    objectName: "assign-" + modelData.id
    small: true
    text: modelData.name
    PersonAvatar { avatar: row.modelData.avatar; anchors.verticalCenter: parent.verticalCenter }
    // The menu closes first: the toggle rebuilds its rows, this one too.
    onClicked: {
        const id = modelData.id
        const owner = panel
        picked()
        owner.toggle_assignee(id)
    }
}
