/*
 * Asks the service to undo one recorded change and reports the outcome through the task's detail
 * object. Confirming the dialog starts a coroutine, which runs on after the call returns and waits
 * for the network answer.
 */
#include "task/revert.h"

#include <QQuickItem>

#include "bridge.h"
#include "view_failure.h"
#include "sdk/api/activity.h"
#include "task/dialogs.h"
#include "task/model.h"

namespace revert {

namespace {

// Holds the detail weakly because it can be destroyed while the request is under way. The api and
// slug are read before the first suspension, and the pointer is checked again after it.
QCoro::Task<> run_revert(QPointer<task::TaskDetail> detail, std::string event_id) {
    auto pending = bridge::spawn_network(&sdk::activity::revert_event, detail->api(), detail->project_slug(),
                                         std::move(event_id), sdk::RevertRequest{});
    auto result = co_await std::move(pending);
    if (!bridge::alive(detail)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("undo a change")});
        detail->raise_notice(task::TaskDetailNotice::ActionFailed);
    } else if (result->reverted.empty()) {
        detail->raise_notice(task::TaskDetailNotice::RevertSkipped);
    }
    detail->reload();
}

}  // namespace

void start(task::TaskDetail& detail, std::string event_id) {
    run_revert(QPointer<task::TaskDetail>(&detail), std::move(event_id));
}

RevertConfirm::RevertConfirm(task::TaskDetail* detail, std::string event_id, QObject* parent)
    : QObject(parent), detail_(detail), event_id_(std::move(event_id)) {}

void RevertConfirm::confirm() {
    if (detail_) start(*detail_, event_id_);
}

QObject* confirm_dialog(QQuickItem* parent, task::TaskDetail* detail, std::string event_id) {
    return task::open_dialog(parent, "RevertDialog", new RevertConfirm(detail, std::move(event_id)));
}

}  // namespace revert
