#pragma once

// One dialog per window: the kit's dialogs tell the slot when they show and hide, and a dialog
// that shows closes the one its window showed before. View-models close the shown dialog of a
// window without knowing which it is.
//
//   kit::DialogSlot::instance().close(window);    // e.g. after a form saved
//   QML (kit Dialog): DialogSlot.opened(dialog, dialog.parent) / DialogSlot.closed(dialog)

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kit {

class DialogSlot final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static DialogSlot& instance();
    static DialogSlot* create(QQmlEngine*, QJSEngine*);

    // `dialog` (a popup with a close() method) now shows over the window of `over`; the dialog
    // that window showed before is closed.
    Q_INVOKABLE void opened(QObject* dialog, QQuickItem* over);
    // `dialog` no longer shows; the slot of its window is free unless another took it.
    Q_INVOKABLE void closed(QObject* dialog);
    // Closes the dialog `window` shows; false when it shows none.
    bool close(QQuickWindow* window);
    // The dialog `window` shows, or nullptr.
    QObject* shown(QQuickWindow* window) const;

private:
    DialogSlot() = default;
    struct Entry {
        QPointer<QQuickWindow> window;
        QPointer<QObject> dialog;
    };
    void forget_gone();
    std::vector<Entry> entries_;
};

}  // namespace kit
