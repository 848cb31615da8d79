import QtQuick
import QtQuick.Window

// The picture of an avatar (PersonAvatar.qml makes it only for an avatar that has one), drawn
// at the size it is given once it has loaded.
Image {
    required property url picture
    objectName: "avatar-picture"
    source: picture
    sourceSize.width: Math.min(width, height) * Screen.devicePixelRatio
    sourceSize.height: Math.min(width, height) * Screen.devicePixelRatio
    asynchronous: true
    cache: true
    visible: status === Image.Ready
}
