#pragma once

// Undoing one recorded change of the open task: the confirmation dialog and the request.
//
//   activity::open_revert_dialog(window->contentItem(), detail, event_id);

#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace task {
class TaskDetail;
}

namespace revert {

// POST /p/{project}/activity/{event}/revert with the body {}. Every outcome reloads the task;
// a failure reports "undo a change" and raises ActionFailed, an answer that reverted nothing
// raises RevertSkipped. Nothing happens once the detail is gone.
void start(task::TaskDetail& detail, std::string event_id);

// What the dialog confirms: one event of one task (held weakly).
class RevertConfirm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the revert dialog")
    Q_PROPERTY(QString event_id READ event_id CONSTANT)

public:
    RevertConfirm(task::TaskDetail* detail, std::string event_id, QObject* parent = nullptr);
    QString event_id() const { return QString::fromStdString(event_id_); }
    Q_INVOKABLE void confirm();

private:
    QPointer<task::TaskDetail> detail_;
    std::string event_id_;
};

// Opens the dialog (RevertDialog.qml, on the kit's Dialog) over the window of `parent`; it
// deletes itself when closed. The dialog, or nullptr when the view could not be made.
QObject* confirm_dialog(QQuickItem* parent, task::TaskDetail* detail, std::string event_id);

}  // namespace revert

namespace activity {

// The undo control of a change entry.
inline QObject* open_revert_dialog(QQuickItem* parent, task::TaskDetail* detail, std::string event_id) {
    return revert::confirm_dialog(parent, detail, std::move(event_id));
}

}  // namespace activity
