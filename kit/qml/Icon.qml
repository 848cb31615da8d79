import QtQuick
import Vuro.Kit

// An icon of the Lucide set by name ("trash"), drawn sharp at its size in one colour: the text
// colour by default; set `color` to the colour of the text it sits beside.
Item {
    id: icon
    property string name
    property color color: Theme.colors.foreground
    readonly property alias status: image.status
    readonly property alias source_size: image.sourceSize

    implicitWidth: Theme.text_size
    implicitHeight: Theme.text_size

    Image {
        id: image
        anchors.fill: parent
        source: icon.name.length > 0 ? Icons.url(icon.name, icon.color) : ""
        // Asked in logical pixels; the image asks the provider for this × the device pixel ratio.
        sourceSize.width: Math.ceil(icon.width)
        sourceSize.height: Math.ceil(icon.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
