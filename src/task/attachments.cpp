/*
 * Keeps an open task's files, and the files of its comments, current from loads and realtime
 * messages. RealtimeGuard picks the messages of its channel out of the hub's events and passes
 * them to on_attachment_event, which changes either the AttachmentList or the comment that holds
 * the file. A resync asks for a full reload instead. The load state gates the list: single changes
 * count only after a first successful load, and a later failed load leaves the rows standing.
 */
#include "task/attachments.h"

#include <algorithm>

#include "realtime/hub.h"
#include "realtime/values.h"
#include "view_failure.h"
#include "sdk/record_table.h"
#include "task/model.h"

namespace task {

namespace {

const kit::RecordRoles<sdk::TaskAttachment> attachment_roles = {
    kit::role("attachment_id", &sdk::TaskAttachment::id),
    kit::role("filename", &sdk::TaskAttachment::filename),
    kit::role("mime", &sdk::TaskAttachment::mime),
    kit::role("size", &sdk::TaskAttachment::size),
    kit::role("url", &sdk::TaskAttachment::url),
    kit::role("preview_url", &sdk::TaskAttachment::preview_url),
    kit::role("uploader_id", &sdk::TaskAttachment::uploader_id),
    kit::role<sdk::TaskAttachment>("kind", [](const sdk::TaskAttachment& a) { return std::string(a.kind.wire()); }),
};

// A known id is replaced where it stands, so an update does not move the row: in a, b, c a new b
// stays second, while d goes to the end. The task's list and the comments' lists share this rule.
void upsert_into(std::vector<sdk::TaskAttachment>& list, sdk::TaskAttachment attachment) {
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == attachment.id; });
    if (found != list.end()) {
        *found = std::move(attachment);
    } else {
        list.push_back(std::move(attachment));
    }
}

}  // namespace

AttachmentList::AttachmentList(QObject* parent) : RecordListModel(attachment_roles, parent) {}

void AttachmentList::set_load_state(kit::LoadState state) {
    if (state == load_) return;
    load_ = state;
    Q_EMIT load_state_changed();
}

// When a reload starts over a shown list the state stays done, so the view does not fall back to
// its loading display.
void AttachmentList::start_load() {
    if (!load_.ready()) set_load_state(kit::LoadState::started());
}

// The rows go in before the state turns ready, so whoever reacts to load_state_changed already
// finds them. On a reload the state is unchanged and only list_changed tells of the new rows.
void AttachmentList::set_loaded(std::vector<sdk::TaskAttachment> attachments) {
    replace(std::move(attachments));
    set_load_state(kit::LoadState::done());
    Q_EMIT list_changed();
}

void AttachmentList::set_failed(kit::LoadState::Failure failure) {
    if (!load_.ready()) set_load_state(kit::LoadState::failed_with(failure));
}

// Before the first load there is no list to change, and set_loaded will replace all rows anyway.
// Afterwards the edit is made on a copy, which replace takes as the complete new list.
void AttachmentList::upsert(sdk::TaskAttachment attachment) {
    if (!load_.ready()) return;
    auto next = records();
    upsert_into(next, std::move(attachment));
    replace(std::move(next));
    Q_EMIT list_changed();
}

// list_changed goes out even when no row had the id, so listeners must not take it as proof of a
// removal.
void AttachmentList::remove(const std::string& id) {
    if (!load_.ready()) return;
    auto next = records();
    std::erase_if(next, [&](const auto& item) { return item.id == id; });
    replace(std::move(next));
    Q_EMIT list_changed();
}

void AttachmentList::add_pending_uploads(std::uint64_t count) {
    pending_uploads_ += count;
    Q_EMIT pending_uploads_changed();
}

void AttachmentList::finish_pending_upload() {
    // The count is unsigned: one finish too many would wrap it from 0 to the largest 64-bit value.
    if (pending_uploads_ == 0) return;
    --pending_uploads_;
    Q_EMIT pending_uploads_changed();
}

// Text comes back only for a record that fails to decode. An event that was applied, one of
// another name and one for an unknown comment all give nullopt.
std::optional<std::string> on_attachment_event(TaskDetail& detail, AttachmentList& files, const std::string& event,
                                               const sdk::Json& data) {
    const sdk::Json* attachment_json = nullptr;
    if (data.is_object()) {
        const auto found = data.find("attachment");
        if (found != data.end()) attachment_json = &*found;
    }
    if (event == "TaskAttachmentCreated" || event == "TaskAttachmentUpdated") {
        // A missing record is decoded as an empty Json value, so the decoder judges it and words
        // the error just as for a malformed one.
        auto decoded = attachment_json ? sdk::decode<sdk::TaskAttachment>(*attachment_json)
                                       : sdk::decode<sdk::TaskAttachment>(sdk::Json());
        if (!decoded) return decoded.error().to_string();
        // comment_id decides the owner: without one the file is the task's own, with one it goes
        // only to that comment and the task's list stays untouched.
        if (!decoded->comment_id) {
            files.upsert(std::move(*decoded));
            return std::nullopt;
        }
        auto& comments = detail.comments_for_update();
        auto comment = std::find_if(comments.begin(), comments.end(),
                                    [&](const sdk::TaskComment& c) { return c.id == *decoded->comment_id; });
        if (comment == comments.end()) return std::nullopt;
        // A comment may carry no attachment list at all; it needs an empty one before the upsert.
        if (!comment->attachments) comment->attachments.emplace();
        upsert_into(*comment->attachments, std::move(*decoded));
        detail.notify_comments();
        return std::nullopt;
    }
    if (event == "TaskAttachmentDeleted") {
        // An id that is missing or no string reads as "": it names no file, so nothing goes, and
        // it is no decoding failure to report.
        std::string id;
        if (data.is_object()) {
            const auto found = data.find("id");
            if (found != data.end() && found->is_string()) id = found->get<std::string>();
        }
        // Only the id is read from a deletion, not whose file it was, so both the task's list and
        // the comments are searched.
        files.remove(id);
        auto& comments = detail.comments_for_update();
        const auto holds = [&](const sdk::TaskComment& c) {
            return c.attachments && std::any_of(c.attachments->begin(), c.attachments->end(),
                                                [&](const auto& a) { return a.id == id; });
        };
        auto comment = std::find_if(comments.begin(), comments.end(), holds);
        if (comment != comments.end()) {
            // The optional is known to be set here, because holds matched this comment. Listeners
            // are notified only in this branch, when a comment really lost a file.
            std::erase_if(*comment->attachments, [&](const auto& a) { return a.id == id; });
            detail.notify_comments();
        }
    }
    return std::nullopt;
}

}  // namespace task

namespace task_editors {

// The hub is used at once and must not be null; subscribe_realtime puts the global one in place of
// null.
RealtimeGuard::RealtimeGuard(task::TaskDetail* detail, task::AttachmentList* files, std::string channel,
                             std::function<void()> reload_files, realtime::Realtime* hub)
    : detail_(detail), files_(files), channel_(std::move(channel)), reload_files_(std::move(reload_files)), hub_(hub) {
    hub_->subscribe(channel_);
    connect(hub_, &realtime::Realtime::event, this, &RealtimeGuard::on_event);
}

RealtimeGuard::~RealtimeGuard() {
    // Balances the constructor's subscribe; the hub may have been destroyed before the guard.
    if (hub_) hub_->unsubscribe(channel_);
}

void RealtimeGuard::on_event(const realtime::RealtimeEvent& event) {
    // A resync is not tied to a channel, so it is handled before the channel test.
    if (event.is<realtime::RealtimeEvent::Resynced>()) {
        if (reload_files_) reload_files_();
        return;
    }
    const auto* message = event.as<realtime::RealtimeEvent::Message>();
    // detail_ and files_ turn null when their objects are destroyed; messages that still arrive
    // are then dropped.
    if (!message || message->channel != channel_ || !detail_ || !files_) return;
    if (auto error = task::on_attachment_event(*detail_, *files_, message->event, message->data))
        view_failure::handle_text(*error, {.report = view_failure::Report::failure("apply the " + message->event + " event to a task")});
}

// The detail must not be null, as its task id is read here, once: project p1 and task t9 give
// "presence-projects.p1.tasks.t9". Another task needs a new guard.
std::unique_ptr<RealtimeGuard> subscribe_realtime(task::TaskDetail* detail, task::AttachmentList* files,
                                                  const std::string& project_id, std::function<void()> reload_files,
                                                  realtime::Realtime* hub) {
    return std::make_unique<RealtimeGuard>(detail, files, "presence-projects." + project_id + ".tasks." + detail->task_id(),
                                           std::move(reload_files), hub ? hub : &realtime::Realtime::global());
}

}  // namespace task_editors
