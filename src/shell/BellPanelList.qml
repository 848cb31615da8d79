import QtQuick
import Vuro.App
import Vuro.Inbox

// The inbox's list in the bell's panel, with the program's shared empty-state block.
BellList {
    EmptyState {
        compact: true
        title: I18n.texts["dashboard.inbox_empty"]
    }
}
