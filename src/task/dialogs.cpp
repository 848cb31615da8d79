#include "task/dialogs.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "qml_prepare.h"
#include "report.h"

namespace task {

QObject* open_dialog(QQuickItem* parent, const char* name, const QVariantMap& properties) {
    QQmlEngine* engine = parent ? qmlEngine(parent) : nullptr;
    if (!engine) return nullptr;
    QQmlComponent component(engine, qml_plugins::view_url(name, "Task"));
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(parent));
    QObject* dialog = component.createWithInitialProperties(initial, qmlContext(parent));
    if (!dialog) {
        report::report_failure("open a dialog", component.errorString().toStdString());
        return nullptr;
    }
    dialog->setParent(parent);
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    QMetaObject::invokeMethod(dialog, "open");
    return dialog;
}

}  // namespace task
