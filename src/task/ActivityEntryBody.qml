import QtQuick
import Vuro.Task

// The loader of one activity row's view (or of one reply in a thread): it carries the row's
// values, and the view it makes reads them through its parent, this loader.
Loader {
    property ActivityView activity: null
    property var entry: null
    property string row_key
    property Item viewport: null
    property int index: 0
}
