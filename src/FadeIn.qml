import QtQuick
import Vuro.App

// An element that fades in when it is first shown under its element id, without moving.
DropIn {
    drops: false
}
