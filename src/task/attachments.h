#pragma once

// The open task's files as the panel shows them, and the panel's subscription to the task
// channel that keeps them (and the files of the task's comments) current.
//
//   task::AttachmentList files;
//   auto live = task_editors::subscribe_realtime(detail, &files, project_id, [&] { load_files(); });
//   // the channel "presence-projects.{project}.tasks.{task}" stays joined while `live` lives

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/json.h"
#include "sdk/models/tasks.h"

namespace realtime {
class Realtime;
struct RealtimeEvent;
}  // namespace realtime

namespace task {

class TaskDetail;

// The task's attachments: absent until the first load, then a list kept by id. Once shown, the
// list stays shown through later loads (after an attach, a reconnection) and their failures;
// before that, every load shows Loading until its answer.
class AttachmentList : public kit::RecordListModel<sdk::TaskAttachment> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY load_state_changed)
    Q_PROPERTY(int pending_uploads READ pending_uploads_count NOTIFY pending_uploads_changed)

public:
    explicit AttachmentList(QObject* parent = nullptr);

    kit::LoadState load_state() const { return load_; }
    // A load was sent: Loading unless the list is already shown.
    void start_load();
    // The whole list as loaded (shows the list).
    void set_loaded(std::vector<sdk::TaskAttachment> attachments);
    // A load failed: Failed with its kind unless the list is already shown.
    void set_failed(kit::LoadState::Failure failure);
    // Replaces the first attachment with the same id, or appends it. Nothing before the load.
    void upsert(sdk::TaskAttachment attachment);
    // Removes every attachment with the id. Nothing before the load.
    void remove(const std::string& id);

    // Files handed to an attach that has not finished yet.
    std::uint64_t pending_uploads() const { return pending_uploads_; }
    void add_pending_uploads(std::uint64_t count);
    void finish_pending_upload();

Q_SIGNALS:
    // Once after every change of the list, when its rows are final.
    void list_changed();
    void load_state_changed();
    void pending_uploads_changed();

private:
    int pending_uploads_count() const { return int(pending_uploads_); }
    void set_load_state(kit::LoadState state);

    kit::LoadState load_;
    std::uint64_t pending_uploads_ = 0;
};

// Applies one attachment event to the panel's list and to the comments of the detail; the
// decode error of a record that does not decode (nothing changed). Names other than the three
// attachment events give nothing.
std::optional<std::string> on_attachment_event(TaskDetail& detail, AttachmentList& files, const std::string& event,
                                               const sdk::Json& data);

}  // namespace task

namespace task_editors {

// The panel's join of the task channel: counted on the hub, left when the guard goes. Every
// attachment event on that channel is applied; after a reconnection `reload_files` runs once.
class RealtimeGuard final : public QObject {
    Q_OBJECT

public:
    RealtimeGuard(task::TaskDetail* detail, task::AttachmentList* files, std::string channel,
                  std::function<void()> reload_files, realtime::Realtime* hub);
    ~RealtimeGuard() override;
    const std::string& channel() const { return channel_; }

private:
    void on_event(const realtime::RealtimeEvent& event);
    QPointer<task::TaskDetail> detail_;
    QPointer<task::AttachmentList> files_;
    std::string channel_;
    std::function<void()> reload_files_;
    QPointer<realtime::Realtime> hub_;
};

// Joins "presence-projects.{project_id}.tasks.{task id}" (hub: nullptr for the global one).
std::unique_ptr<RealtimeGuard> subscribe_realtime(task::TaskDetail* detail, task::AttachmentList* files,
                                                  const std::string& project_id, std::function<void()> reload_files,
                                                  realtime::Realtime* hub = nullptr);

}  // namespace task_editors
