#include "task/dialogs.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include "qml_prepare.h"
#include "view_failure.h"

namespace task {

QObject* open_dialog(QQuickItem* parent, const char* name, QObject* confirm) {
    QQmlEngine* engine = parent ? qmlEngine(parent) : nullptr;
    if (!engine) {
        delete confirm;
        return nullptr;
    }
    QQmlComponent component(engine, qml_plugins::view_url(name, "Task"));
    // Laid out over the whole window, whichever item of it asks (a docked panel is narrower
    // than a dialog).
    QQuickItem* over = parent->window() ? parent->window()->contentItem() : parent;
    // A view that does not load is reported, never made: Qt would read the required properties
    // of a component in error.
    if (component.isError()) {
        view_failure::handle_text(component.errorString().toStdString(), {.report = view_failure::Report::failure("open a dialog")});
        delete confirm;
        return nullptr;
    }
    const QVariantMap initial{{QStringLiteral("parent"), QVariant::fromValue(over)},
                              {QStringLiteral("confirm"), QVariant::fromValue(confirm)}};
    QObject* dialog = component.createWithInitialProperties(initial, qmlContext(parent));
    if (!dialog) {
        view_failure::handle_text(component.errorString().toStdString(), {.report = view_failure::Report::failure("open a dialog")});
        delete confirm;
        return nullptr;
    }
    confirm->setParent(dialog);
    dialog->setParent(parent);
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    // A closed popup leaves the keyboard on the window's content item: it goes back to where it
    // was (the task panel's own focus, so that its keys work again), unless that is gone too.
    const QPointer<QQuickItem> had_focus = parent->window() ? parent->window()->activeFocusItem() : nullptr;
    QObject::connect(dialog, &QObject::destroyed, parent, [had_focus] {
        if (had_focus) had_focus->forceActiveFocus();
    });
    QMetaObject::invokeMethod(dialog, "open");
    return dialog;
}

}  // namespace task
