#pragma once

// The dashboard's model: what the dashboard page, its aside, my tasks and the project dialog
// read and change.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace dashboard {

class Dashboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")

public:
    using QObject::QObject;

    // Sets today to the local date and loads the dashboard and the activity together.
    Q_INVOKABLE virtual void load() {}

Q_SIGNALS:
    void open_project(const QString& slug);
    void open_task(const QString& slug, const QString& task_id);
};

}  // namespace dashboard
