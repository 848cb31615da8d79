import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The storage card: the cache limit and originals pills, the size in use and the clear button.
SettingsCard {
    id: view
    required property StorageCard card
    objectName: "settings-storage"
    title: I18n.texts["storage.title"]
    hint: I18n.texts["storage.hint"]

    SettingsRow {
        label: I18n.texts["storage.limit"]
        hint: I18n.texts["storage.limit_hint"]
        ChoicePills {
            prefix: "cache-limit"
            options: view.card.limit_options
            current: view.card.limit
            onChosen: (value) => view.card.choose_limit(value)
        }
    }
    SettingsRow {
        label: I18n.texts["storage.originals"]
        hint: I18n.texts["storage.originals_hint"]
        ChoicePills {
            prefix: "auto-originals"
            options: view.card.originals_options
            current: view.card.originals
            onChosen: (value) => view.card.choose_originals(value)
        }
    }
    SettingsRow {
        objectName: "storage-used"
        label: view.card.used_text
        hint: I18n.texts["storage.clear_hint"]
        Kit.PillButton {
            objectName: "cache-clear"
            text: I18n.texts["storage.clear"]
            busy: view.card.clearing
            onClicked: view.card.clear()
        }
    }
}
