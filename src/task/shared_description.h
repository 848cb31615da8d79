#pragma once

// A task's description as one shared document that several people edit at once. The entity
// keeps the document and a RichEditor in step both ways, exchanges updates, sync requests and
// awareness states on the task's realtime channel, and loads, saves and compacts the stored
// history over HTTP.
//
//   task::SharedDescription shared(project_id, project_key, task_id, &editor, writable, user,
//                                  {.api = session_api});
//   connect(&shared, &task::SharedDescription::state_changed, ...);   // editable again?
//   connect(&shared, &task::SharedDescription::excerpt, ...);         // the task's new excerpt
//   ...
//   shared.close();   // when the panel goes: flushes, saves, clears its cursor, leaves
//
// Local edits are broadcast 40 ms after the first of a batch and saved 1 s after the first
// pending one (the save is never pushed back); one save is in flight at a time. A reset (another
// generation, a conflict) starts a new epoch: replies to requests of an earlier epoch are
// dropped, and edits that never reached the stored document are written back after the next
// load reply.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "abilities.h"
#include "realtime/values.h"
#include "crdt/relative_position.h"
#include "rich_text/collab/presence.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/editor.h"
#include "sdk/json.h"
#include "sdk/result.h"
#include "task/description.h"

namespace sdk {
class ApiClient;
}
namespace realtime {
class Realtime;
}
namespace rich_text {
class RichEditor;
enum class RichEditorEvent;
}  // namespace rich_text

namespace task {

enum class LoadState { Loading, Loaded, Failed };

struct PendingPost {
    crdt::Bytes update;
    bool relay = false;
    bool body_doc = false;
};

class SharedDescription final : public QObject {
    Q_OBJECT

public:
    using Json = sdk::Json;

    struct Options {
        std::shared_ptr<sdk::ApiClient> api;
        // The hub whose channel is joined and whose events are handled (default: the global one).
        realtime::Realtime* hub = nullptr;
        // Sends a client event (default: the hub's trigger).
        std::function<void(const std::string& channel, const std::string& event, Json data)> trigger;
        // Single-shot timers for the broadcast, the save and the heartbeat (default: QTimer).
        std::function<std::unique_ptr<SaveTimer>()> make_timer;
        // The monotonic clock in nanoseconds (default: std::chrono::steady_clock).
        std::function<int64_t()> now_ns;
    };

    SharedDescription(std::string channel_project, std::string project_key, std::string task_id,
                      rich_text::RichEditor* editor, bool writable, Json user, Options options,
                      QObject* parent = nullptr);
    ~SharedDescription() override;

    // Loading and the epochs.
    void load();
    void apply_loaded(sdk::Result<Json> result);
    void reset();
    void close();
    // Closes `entity` and lets it go. Saves still queued behind one in flight are sent first:
    // the entity then lives on, without a parent panel, and deletes itself once nothing waits.
    static void close_and_release(std::unique_ptr<SharedDescription> entity);
    std::string document_path(const std::string& suffix) const;

    // Editor to document.
    void on_editor_event(rich_text::RichEditorEvent event);
    // The update that brings the document in line with the editor's JSON; none when nothing
    // changed.
    std::optional<crdt::Bytes> apply_editor_json(const Json& json);

    // Outgoing traffic.
    void on_local_update(crdt::Bytes update);
    void flush_broadcast();
    void broadcast_update(const crdt::Bytes& update);
    void schedule_save(std::chrono::milliseconds delay);
    void save_pending(bool relay);
    void post_next();
    void send_compaction(int64_t up_to_id);
    void send_sync();
    void broadcast_awareness();
    void heartbeat();

    // Incoming traffic.
    void on_realtime_event(const realtime::RealtimeEvent& event);
    std::optional<crdt::Bytes> diff_for_state_vector(const crdt::Bytes& state_vector) const;
    void refresh_remote_cursors();

    // State.
    const std::string& channel() const { return channel_; }
    LoadState load_state() const { return load_state_; }
    std::optional<int64_t> generation() const { return generation_; }
    const std::set<std::string>& members() const { return members_; }
    bool writable() const { return writable_; }
    bool closed() const { return closed_; }
    bool request_in_flight() const { return in_flight_; }
    std::size_t broadcast_batch_size() const { return broadcast_batch_.size(); }
    std::size_t save_batch_size() const { return save_batch_.size(); }
    std::size_t post_queue_size() const { return post_queue_.size(); }
    // Local changes not yet stored: a batch, the queue or a save in flight.
    bool saving() const { return !save_batch_.empty() || !post_queue_.empty() || in_flight_; }
    // The other participants now showing in the awareness states.
    std::vector<rich_text::collab::RemotePresence> peers() const;
    const rich_text::collab::SharedDoc& document() const { return doc_; }
    const rich_text::collab::Presence& presence() const { return *presence_; }

Q_SIGNALS:
    // The load state changed.
    void state_changed();
    // The description's new excerpt, from a save reply.
    void excerpt(const QString& text);
    // The batches, the post queue or the in-flight flag changed (see saving()).
    void sync_status_changed();
    // The remote cursors or the participants changed.
    void peers_changed();
    // The editor's content was replaced from the shared document (its history is cleared).
    void content_replaced();

private:
    void trigger(const std::string& event, Json data) const;
    void send_awareness(const std::optional<std::string>& state) const;
    void on_saved(uint64_t epoch, crdt::Bytes update, sdk::Result<Json> result);
    void on_compacted(uint64_t epoch, sdk::Result<void> result);
    // Replaces the editor's content from the document, keeping the selection (and an
    // input-method composition) when `keep_selection`.
    void replace_editor(const std::optional<rich_text::RelativeSelection>& relative, bool keep_selection);
    std::optional<rich_text::RelativeSelection> capture_selection() const;
    // The ends of the editor's input-method composition, before the document changes.
    void capture_marked_range();
    int64_t now() const;
    // Let go while saves were still queued: deletes itself once nothing waits.
    void release_if_saved();
    // A 409 after the panel closed: what is queued belongs to a replaced document and no editor
    // is left to write it back, so it is reported and dropped.
    void drop_after_close(const char* action, const sdk::Error& error);

    std::string channel_;
    std::string project_key_;
    std::string task_id_;
    QPointer<rich_text::RichEditor> editor_;
    bool writable_ = false;
    Json user_;
    Options options_;
    realtime::Realtime* hub_ = nullptr;

    std::optional<int64_t> generation_;
    std::vector<crdt::Bytes> broadcast_batch_;
    std::vector<crdt::Bytes> save_batch_;
    std::deque<PendingPost> post_queue_;
    std::unique_ptr<SaveTimer> broadcast_timer_;
    std::unique_ptr<SaveTimer> save_timer_;
    std::unique_ptr<SaveTimer> heartbeat_timer_;
    bool in_flight_ = false;
    rich_text::collab::SharedDoc doc_;
    std::unique_ptr<rich_text::collab::Presence> presence_;
    std::set<std::string> members_;
    // Who peers_changed last announced: client, name and colour of every participant.
    std::vector<std::tuple<uint64_t, std::string, std::string>> announced_peers_;
    bool closed_ = false;
    // The shared tree nests deeper than is read; told once per description.
    bool deep_reported_ = false;
    bool release_when_saved_ = false;
    LoadState load_state_ = LoadState::Loading;
    // Raised by every reset: replies to requests of an earlier epoch are dropped.
    uint64_t epoch_ = 0;
    // The editor holds edits that never reached the stored document (dropped by a reset, or
    // typed while no document was loaded): the next load reply writes them back.
    bool unshared_ = false;
    // What waits to be broadcast or saved is only the seed of an empty history.
    bool only_seed_pending_ = false;
    std::optional<crdt::RelativePosition> marked_start_;
    std::optional<crdt::RelativePosition> marked_end_;
};

}  // namespace task

namespace task_abilities {

// Whether a task view's text editor accepts input: the comment editor with "comments_create",
// the description editor with "tasks_description" while no shared description is still loading
// (a failed one leaves it editable, saved through the task model).
bool text_edit_allowed(const std::optional<abilities::Abilities>& abilities, bool comment_editor,
                       const task::SharedDescription* shared);

}  // namespace task_abilities
