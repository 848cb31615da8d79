#pragma once

// The confirmation before the open task is deleted: the body text, the dialog's model and the
// opener the panel calls on Delete, Backspace or its delete button.
//
//   auto* confirm = delete_confirm::confirm_delete(window->contentItem(), *detail, project.abilities, panel);
//   if (confirm) connect(confirm, &delete_confirm::DeleteConfirm::delete_requested, panel, ...);

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "abilities.h"

class QQuickItem;

namespace task {
class TaskDetail;
}

namespace delete_confirm {

// The dialog's body: "board.task_delete_body" with the title, and on a second line the restore
// hint when "history_revert" is granted. Nothing without a task or without "tasks_delete".
std::optional<QString> body(const task::TaskDetail& detail, const std::optional<abilities::Abilities>& abilities);

// The dialog's model: its body and the panel it asks for (held weakly: a panel closed while the
// dialog is open makes the confirmation do nothing).
class DeleteConfirm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the delete dialog")
    Q_PROPERTY(QString body READ body CONSTANT)

public:
    DeleteConfirm(QString body, QObject* panel, QObject* parent = nullptr);
    QString body() const { return body_; }
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    // The user confirmed while the panel lives: the panel raises DeleteRequested.
    void delete_requested();

private:
    QString body_;
    QPointer<QObject> panel_;
};

// Opens the delete dialog (DeleteDialog.qml) over the window of `parent`, unless the guards of
// body() refuse. The dialog's model, or nullptr when nothing was opened.
DeleteConfirm* confirm_delete(QQuickItem* parent, const task::TaskDetail& detail,
                              const std::optional<abilities::Abilities>& abilities, QObject* panel);

}  // namespace delete_confirm
