#pragma once

// Sending, editing and deleting the open task's comments, and the dialog that asks before a
// delete. Each operation starts its request and returns at once; its answer lands in the task's
// comment list on the UI thread (a model gone by then drops it, reporting nothing).
//
//   comment_actions::send(detail, document, parent_id, [](bool ok) { ... });  // POST, then upsert
//   comment_actions::edit(detail, "c1", document, "plain", {});  // shown at once, put back on failure
//   comment_actions::delete_(detail, "c1");                       // removed at once, put back on failure

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "sdk/json.h"

class QQuickItem;

namespace task {
class TaskDetail;
}

namespace comment_actions {

// Told once the answer has been applied: whether the request succeeded. Not called when the
// model went before the answer.
using Done = std::function<void(bool ok)>;

// POST {"body_doc", "parent_id"} ("parent_id" null without a parent). Success: the answered
// comment is upserted. Failure: "send a comment" reported, SaveFailed raised, the list untouched.
void send(task::TaskDetail& detail, sdk::Json document, std::optional<std::string> parent_id, Done done = {});
// PATCH {"body_doc"} of a comment the list holds (nothing at all otherwise, `done` included): the
// edited copy is shown at once; success upserts the server's comment, failure puts the comment
// back as it was, reports "edit a comment" and raises SaveFailed.
void edit(task::TaskDetail& detail, std::string comment_id, sdk::Json document, std::string plain_text,
          Done done = {});
// DELETE of a comment the list holds: it leaves the list at once; a failure puts it back at
// min(its index, the list's length then), reports "delete a comment" and raises ActionFailed.
void delete_(task::TaskDetail& detail, std::string comment_id);

// What the delete dialog confirms: one comment of one task (held weakly).
class DeleteCommentConfirm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the comment delete dialog")
    Q_PROPERTY(QString comment_id READ comment_id CONSTANT)

public:
    DeleteCommentConfirm(task::TaskDetail* detail, std::string comment_id, QObject* parent = nullptr);
    QString comment_id() const { return QString::fromStdString(comment_id_); }
    Q_INVOKABLE void confirm();

private:
    QPointer<task::TaskDetail> detail_;
    std::string comment_id_;
};

// Opens the delete dialog (DeleteCommentDialog.qml) over the window of `parent`; the comment is
// deleted only when the user confirms. The dialog, or nullptr when it could not be made.
QObject* confirm_delete(QQuickItem* parent, task::TaskDetail* detail, std::string comment_id);

}  // namespace comment_actions
