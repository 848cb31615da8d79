/*
 * Keeps a process-wide list that pairs each window with the one dialog it shows. opened() puts the
 * new dialog in the window's entry and closes the one it displaced, while closed() and close()
 * remove the entry. The pointers are weak, and pairs whose window or dialog was destroyed are
 * dropped on the next opened() or closed().
 */
#include "kit/dialog_slot.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace kit {

// Never deleted, so it outlives the destruction of static objects at exit.
DialogSlot& DialogSlot::instance() {
    static DialogSlot* slot = new DialogSlot;
    return *slot;
}

DialogSlot* DialogSlot::create(QQmlEngine*, QJSEngine*) {
    // Otherwise the QML engine would own and delete the instance that C++ callers share.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void DialogSlot::forget_gone() {
    std::erase_if(entries_, [](const Entry& entry) { return !entry.window || !entry.dialog; });
}

void DialogSlot::opened(QObject* dialog, QQuickItem* over) {
    forget_gone();
    QQuickWindow* window = over ? over->window() : nullptr;
    if (!dialog || !window) return;
    QPointer<QObject> previous;
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window == window; });
    if (found != entries_.end()) {
        if (found->dialog == dialog) return;
        previous = found->dialog;
        found->dialog = dialog;
    } else {
        entries_.push_back({window, dialog});
    }
    // Closed after the new one took the slot, so that its own closed() leaves the slot alone.
    if (previous) QMetaObject::invokeMethod(previous, "close");
}

void DialogSlot::closed(QObject* dialog) {
    std::erase_if(entries_, [&](const Entry& entry) { return entry.dialog == dialog; });
    forget_gone();
}

bool DialogSlot::close(QQuickWindow* window) {
    QPointer<QObject> dialog = shown(window);
    if (!dialog) return false;
    // The slot is freed first, so code that runs during the close already finds it empty.
    closed(dialog);
    QMetaObject::invokeMethod(dialog, "close");
    return true;
}

QObject* DialogSlot::shown(QQuickWindow* window) const {
    if (!window) return nullptr;
    for (const auto& entry : entries_)
        if (entry.window == window && entry.dialog) return entry.dialog;
    return nullptr;
}

}  // namespace kit
