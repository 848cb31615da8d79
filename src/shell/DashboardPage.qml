import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// The dashboard page.
PageFrame {
    id: page
    required property Dashboard model
    objectName: "dashboard"
}
