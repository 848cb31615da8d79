/*
 * Sends, edits and deletes comments through the API and keeps the TaskDetail model in step. edit
 * and delete_ change the model at once and then start a coroutine with the request, which brings
 * the old comment back if the request fails; send adds the comment when the server has answered.
 * The coroutines run their requests through bridge::spawn_network and hold the model in a
 * QPointer, because it may be destroyed during the wait. Changes to the comment list are followed
 * by notify_comments. Failures go to view_failure and raise a notice, and send and edit also
 * report through done.
 */
#include "task/comment_actions.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QQuickItem>

#include "bridge.h"
#include "sdk/api/path.h"
#include "sdk/api/task_comments.h"
#include "sdk/record_table.h"
#include "task/dialogs.h"
#include "task/model.h"
#include "view_failure.h"

namespace comment_actions {

namespace {

using Client = std::shared_ptr<sdk::ApiClient>;

// A model without a client (the session went) fails its request instead of sending it.
sdk::Error no_session() { return sdk::Error::connection("no signed-in session"); }

// The parameters are taken by value so that the coroutine frame owns them across the wait;
// references to a caller's locals could dangle by then.
QCoro::Task<sdk::Result<sdk::TaskComment>> post_comment(Client client, std::string project, std::string task,
                                                        sdk::Json body) {
    if (!client) co_return no_session();
    auto sending = client->send("POST", sdk::api::path("/p/{}/tasks/{}/comments", project, task), sdk::QueryList(),
                                std::move(body));
    auto answer = co_await std::move(sending);
    co_return sdk::from_member<sdk::TaskComment>(answer, "comment");
}

QCoro::Task<sdk::Result<sdk::TaskComment>> patch_comment(Client client, std::string project, std::string task,
                                                         std::string comment, sdk::Json body) {
    if (!client) co_return no_session();
    auto sending = client->send("PATCH", sdk::api::path("/p/{}/tasks/{}/comments/{}", project, task, comment),
                                sdk::QueryList(), std::move(body));
    auto answer = co_await std::move(sending);
    co_return sdk::from_member<sdk::TaskComment>(answer, "comment");
}

QCoro::Task<sdk::Result<void>> delete_comment(Client client, std::string project, std::string task,
                                              std::string comment) {
    if (!client) co_return no_session();
    auto answer = co_await sdk::task_comments::delete_(std::move(client), std::move(project), std::move(task),
                                                       std::move(comment));
    co_return answer;
}

// Converts the document to the type the model keeps. Anything but a JSON object gives an empty
// body_doc.
sdk::MapOrList<sdk::Json> as_body_doc(const sdk::Json& document) {
    sdk::MapOrList<sdk::Json> out;
    if (document.is_object())
        for (const auto& [key, value] : document.items()) out[key] = value;
    return out;
}

std::vector<sdk::TaskComment>::const_iterator find_comment(const task::TaskDetail& detail, const std::string& id) {
    const auto& comments = detail.comments();
    return std::find_if(comments.begin(), comments.end(), [&](const sdk::TaskComment& c) { return c.id == id; });
}

// Callers may leave the callback empty, so it is tested before the call.
void finish(const Done& done, bool ok) {
    if (done) done(ok);
}

QCoro::Task<> run_send(QPointer<task::TaskDetail> detail, sdk::Json body, Done done) {
    // The client, slug and task id are read before the first wait, while the model is known to
    // exist. After co_await it has to be checked again.
    auto pending = bridge::spawn_network(&post_comment, detail->api(), detail->project_slug(), detail->task_id(),
                                         std::move(body));
    auto result = co_await std::move(pending);
    // If the model is gone, the coroutine ends here without calling done, so a callback must not
    // count on being called.
    if (!bridge::alive(detail)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("send a comment")});
        detail->raise_notice(task::TaskDetailNotice::SaveFailed);
        finish(done, false);
        co_return;
    }
    detail->upsert_comment(std::move(*result));
    detail->notify_comments();
    finish(done, true);
}

// rollback is the comment as it was before edit changed the model. It travels with the coroutine
// because the model holds the edited copy by now.
QCoro::Task<> run_edit(QPointer<task::TaskDetail> detail, std::string comment_id, sdk::Json body,
                       sdk::TaskComment rollback, Done done) {
    auto pending = bridge::spawn_network(&patch_comment, detail->api(), detail->project_slug(), detail->task_id(),
                                         std::move(comment_id), std::move(body));
    auto result = co_await std::move(pending);
    if (!bridge::alive(detail)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("edit a comment")});
        detail->upsert_comment(std::move(rollback));
        detail->notify_comments();
        detail->raise_notice(task::TaskDetailNotice::SaveFailed);
        finish(done, false);
        co_return;
    }
    // The server's copy takes over from the local edit that was shown during the wait.
    detail->upsert_comment(std::move(*result));
    detail->notify_comments();
    finish(done, true);
}

QCoro::Task<> run_delete(QPointer<task::TaskDetail> detail, std::string comment_id, sdk::TaskComment removed,
                         std::size_t index) {
    auto pending = bridge::spawn_network(&delete_comment, detail->api(), detail->project_slug(), detail->task_id(),
                                         std::move(comment_id));
    auto result = co_await std::move(pending);
    if (!bridge::alive(detail)) co_return;
    // Success needs no further step, since delete_ took the comment out of the list before the
    // request was sent.
    if (result) co_return;
    view_failure::handle(result.error(), {.report = view_failure::Report::api("delete a comment")});
    auto& comments = detail->comments_for_update();
    // A copy that came back meanwhile (a realtime create or update) is newer than the one
    // removed: it stays, and the list keeps one entry per id.
    const bool back = std::any_of(comments.begin(), comments.end(),
                                  [&](const sdk::TaskComment& comment) { return comment.id == removed.id; });
    if (!back) {
        // The list may have shrunk during the wait, so the old index is capped: index 5 with 3
        // comments left inserts at 3, the end.
        const auto at = std::min(index, comments.size());
        comments.insert(comments.begin() + std::ptrdiff_t(at), std::move(removed));
    }
    detail->raise_notice(task::TaskDetailNotice::ActionFailed);
    detail->notify_comments();
}

}  // namespace

void send(task::TaskDetail& detail, sdk::Json document, std::optional<std::string> parent_id, Done done) {
    sdk::Json body = sdk::Json::object();
    body["body_doc"] = std::move(document);
    // The key is sent in both cases; a comment without a parent carries an explicit JSON null.
    body["parent_id"] = parent_id ? sdk::Json(*parent_id) : sdk::Json(nullptr);
    // The returned task is not awaited. A QCoro task starts at once and goes on after its handle
    // is dropped, so send returns at the coroutine's first real wait.
    run_send(QPointer<task::TaskDetail>(&detail), std::move(body), std::move(done));
}

void edit(task::TaskDetail& detail, std::string comment_id, sdk::Json document, std::string plain_text, Done done) {
    const auto found = find_comment(detail, comment_id);
    // An id the model does not hold ends the edit here, with no request and no call to done.
    if (found == detail.comments().end()) return;
    // Both copies are made before the upsert, because found points into the list that the upsert
    // changes. One stays untouched for a failed request, the other takes the new text.
    sdk::TaskComment rollback = *found;
    sdk::TaskComment edited = rollback;
    edited.body_doc = as_body_doc(document);
    edited.body = std::move(plain_text);
    detail.upsert_comment(std::move(edited));
    detail.notify_comments();
    sdk::Json body = sdk::Json::object();
    // The document is moved last, since as_body_doc above still had to read it. The request
    // carries the document alone; plain_text goes into the local copy.
    body["body_doc"] = std::move(document);
    run_edit(QPointer<task::TaskDetail>(&detail), std::move(comment_id), std::move(body), std::move(rollback),
             std::move(done));
}

void delete_(task::TaskDetail& detail, std::string comment_id) {
    const auto found = find_comment(detail, comment_id);
    if (found == detail.comments().end()) return;
    // The position is kept as a number because erase invalidates the iterator, and run_delete
    // needs the place again if the request fails.
    const auto index = std::size_t(found - detail.comments().begin());
    auto& comments = detail.comments_for_update();
    // Moved out before the erase, so that the whole comment can be put back later.
    sdk::TaskComment removed = std::move(comments[index]);
    comments.erase(comments.begin() + std::ptrdiff_t(index));
    detail.notify_comments();
    run_delete(QPointer<task::TaskDetail>(&detail), std::move(comment_id), std::move(removed), index);
}

DeleteCommentConfirm::DeleteCommentConfirm(task::TaskDetail* detail, std::string comment_id, QObject* parent)
    : QObject(parent), detail_(detail), comment_id_(std::move(comment_id)) {}

void DeleteCommentConfirm::confirm() {
    // The id is copied, not moved, so the object still holds it if confirm is called again.
    // delete_ then does nothing as long as the comment is not in the list.
    if (detail_) delete_(*detail_, comment_id_);
}

QObject* confirm_delete(QQuickItem* parent, task::TaskDetail* detail, std::string comment_id) {
    // Nothing is deleted at this point: the dialog gets an object that holds the model and the id,
    // and the deletion starts when its confirm is called.
    return task::open_dialog(parent, "DeleteCommentDialog", new DeleteCommentConfirm(detail, std::move(comment_id)));
}

}  // namespace comment_actions
