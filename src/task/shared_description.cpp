/*
 * Keeps a task's description in step between the editor, a shared document, the other participants
 * on a realtime channel and the stored copy. An editor change becomes an update that goes into one
 * batch for broadcasting and one for saving; saves then pass through a queue with one request in
 * flight. Incoming updates are merged into the document first and then rendered into the editor.
 * The generation tells stored documents apart, and the epoch counts resets so that late replies
 * can be ignored. Call close, or close_and_release, before letting go, so that pending edits are
 * sent.
 */
#include "task/shared_description.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>

#include <chrono>
#include <utility>

#include "bridge.h"
#include "realtime/hub.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/cursors.h"
#include "rich_text/collab/remote_cursors.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/editor_view.h"
#include "sdk/api/path.h"
#include "sdk/api/task_document.h"
#include "task/document_sync.h"
#include "view_failure.h"

namespace task {

namespace collab = rich_text::collab;
namespace sync = document_sync;
using rich_text::RichEditorEvent;

namespace {

constexpr const char* load_action = "load a shared description";
constexpr const char* save_action = "save a shared description";
constexpr const char* compact_action = "compact a shared description";

// A steady clock, so that changing the system time cannot make participants seem silent or fresh.
int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs a network call and hands its value to `then` on this thread while the entity lives.
// Saves are not stopped with the entity: a save sent while the panel closes still arrives.
template <class F, class K>
void request(SharedDescription* entity, F make_task, K then, bool stop_with_entity) {
    auto awaitable = bridge::spawn_network(std::move(make_task));
    if (stop_with_entity) awaitable.stop_with(entity);
    bridge::detail::deliver_to(QPointer<SharedDescription>(entity), std::move(awaitable), std::move(then));
}

void report_error(const char* action, const sdk::Error& error) {
    view_failure::handle(error, {.report = view_failure::Report::api(action)});
}

}  // namespace

SharedDescription::SharedDescription(std::string channel_project, std::string project_key, std::string task_id,
                                     rich_text::RichEditor* editor, bool writable, Json user, Options options,
                                     QObject* parent)
    : QObject(parent),
      channel_("presence-projects." + channel_project + ".tasks." + task_id),
      project_key_(std::move(project_key)),
      task_id_(std::move(task_id)),
      editor_(editor),
      writable_(writable),
      user_(std::move(user)),
      options_(std::move(options)),
      doc_(sync::new_doc()) {
    if (!options_.make_timer) options_.make_timer = [] { return make_save_timer(); };
    if (!options_.now_ns) options_.now_ns = steady_now_ns;
    // A hub given in the options wins; otherwise the global one is used, looked up with the api
    // client when there is one.
    hub_ = options_.hub ? options_.hub
                        : (options_.api ? &realtime::Realtime::global(options_.api) : &realtime::Realtime::global());
    broadcast_timer_ = options_.make_timer();
    save_timer_ = options_.make_timer();
    heartbeat_timer_ = options_.make_timer();

    // The channel is joined before the load starts. Updates that arrive while it runs are merged
    // into doc_, and apply_loaded renders them together with the stored ones.
    hub_->subscribe(channel_);
    connect(hub_, &realtime::Realtime::event, this, &SharedDescription::on_realtime_event);
    if (editor_) connect(editor_, &rich_text::RichEditor::editor_event, this, &SharedDescription::on_editor_event);
    heartbeat_timer_->start(sync::heartbeat_interval, [this] { heartbeat(); });
    presence_ = std::make_unique<collab::Presence>(doc_, user_, now());
    load();
}

SharedDescription::~SharedDescription() {
    // Timers and subscriptions go with the entity; the join is taken back when close never ran.
    if (!closed_ && hub_) hub_->unsubscribe(channel_);
}

int64_t SharedDescription::now() const { return options_.now_ns(); }

std::string SharedDescription::document_path(const std::string& suffix) const {
    return sdk::api::path("/p/{}/tasks/{}/document", project_key_, task_id_) + suffix;
}

void SharedDescription::trigger(const std::string& event, Json data) const {
    if (options_.trigger)
        options_.trigger(channel_, event, std::move(data));
    else
        hub_->trigger(channel_, event, std::move(data));
}

void SharedDescription::send_awareness(const std::optional<std::string>& state) const {
    // No state means there is nothing to announce, so no event goes out.
    if (!state) return;
    Json data = Json::object();
    data["state"] = *state;
    trigger("awareness", std::move(data));
}

// ---- Loading -------------------------------------------------------------------------------

void SharedDescription::load() {
    if (!options_.api) {
        apply_loaded(sdk::Error::connection("not signed in"));
        return;
    }
    const uint64_t epoch = epoch_;
    auto make = [client = options_.api, project = project_key_, task = task_id_] {
        return sdk::task_document::get(client, project, task);
    };
    request(
        this, std::move(make),
        [epoch](SharedDescription& self, sdk::Result<Json> result) {
            // A reply to a load of an earlier epoch belongs to a document that is gone.
            if (epoch != self.epoch_) return;
            self.apply_loaded(std::move(result));
        },
        true);
}

void SharedDescription::apply_loaded(sdk::Result<Json> result) {
    if (!result) {
        report_error(load_action, result.error());
        // A failed reload of a description that is already loaded is reported but leaves it
        // Loaded, so editing goes on with the document at hand.
        if (load_state_ == LoadState::Loading) {
            load_state_ = LoadState::Failed;
            Q_EMIT state_changed();
        }
        return;
    }
    const Json& reply = *result;
    static const Json no_updates = Json::array();
    const Json* updates = &no_updates;
    if (reply.is_object()) {
        const auto generation = sync::read_generation(reply);
        // The document here was built from another generation, and merging the two would mix their
        // texts. The reset clears generation_, so the reply to its new load is accepted whatever
        // generation it carries.
        if (generation && generation_ && *generation != *generation_) {
            reset();
            return;
        }
        generation_ = generation;
        const auto found = reply.find("updates");
        if (found != reply.end() && found->is_array()) updates = &*found;
    } else {
        generation_.reset();
    }

    // The selection and the marked range are captured before any update is applied, while the
    // document still matches the blocks the editor shows. Afterwards the same offsets could point
    // at other text.
    const auto relative = capture_selection();
    capture_marked_range();
    for (const Json& entry : *updates) {
        if (!entry.is_object()) continue;
        const auto update = entry.find("update");
        if (update == entry.end() || !update->is_string()) continue;
        const auto bytes = collab::base64::decode(update->get_ref<const std::string&>());
        // An entry that does not decode is skipped without stopping the rest. Entries the document
        // already holds, as after a resync, change nothing when merged again.
        if (bytes) collab::apply_update(doc_, *bytes);
    }

    // With no stored updates, the document is seeded from the plain stored body. The fragment must
    // still be empty: another participant's live update may have filled it during the load, and
    // seeding on top would show the text twice.
    if (updates->empty() && reply.is_object()) {
        const auto body = reply.find("body_doc");
        if (body != reply.end() && body->is_object()) {
            const auto content = body->find("content");
            if (content != body->end() && content->is_array() && !content->empty() && doc_.fragment.length() == 0)
            {
                on_local_update(collab::seed_from_body(doc_, *body));
                // The seed holds the stored description, nothing this client typed.
                only_seed_pending_ = true;
            }
        }
    }

    if (updates->size() >= sync::compaction_threshold && writable_) {
        const Json& last = updates->back();
        if (last.is_object()) {
            const auto id = last.find("id");
            // The id is sent as a signed 64-bit number, so an unsigned one above
            // 9223372036854775807 is passed over rather than wrapped to a negative id.
            if (id != last.end() && id->is_number_integer() &&
                (id->is_number_unsigned() ? id->get<uint64_t>() <= uint64_t(INT64_MAX) : true))
                send_compaction(id->get<int64_t>());
        }
    }

    // Edits the stored document never received go back in as a local change, on top of what
    // was loaded, so that they are broadcast and saved.
    if (unshared_ && writable_ && editor_) {
        const Json json = rich_text::RichDocument::to_json(editor_->document().blocks);
        if (auto update = apply_editor_json(json)) {
            only_seed_pending_ = false;
            on_local_update(std::move(*update));
        }
    }
    unshared_ = false;

    const bool was_loaded = load_state_ == LoadState::Loaded;
    // On a first load, or the load after a reset, the old caret belongs to text that is being
    // replaced, so it is not carried over. A reload of a loaded description keeps it.
    replace_editor(relative, was_loaded);
    if (!was_loaded) {
        load_state_ = LoadState::Loaded;
        Q_EMIT state_changed();
    }
    // Asks the other participants for what the stored copy did not have yet, such as edits still
    // waiting for their save.
    send_sync();
    refresh_remote_cursors();
}

void SharedDescription::reset() {
    // Whatever was still on its way to the stored document is dropped with the old document;
    // the editor still holds it and the next load reply writes it back.
    // A seed that only waited for its save is the stored description: the next load brings the
    // stored text, which may have been replaced since.
    if ((!broadcast_batch_.empty() || !save_batch_.empty() || !post_queue_.empty() || in_flight_) &&
        !only_seed_pending_)
        unshared_ = true;
    only_seed_pending_ = false;
    broadcast_batch_.clear();
    save_batch_.clear();
    post_queue_.clear();
    broadcast_timer_->stop();
    save_timer_->stop();
    in_flight_ = false;
    // Makes replies to loads, saves and compactions of the old document stale. That is why
    // in_flight_ can be cleared above: on_saved drops the old reply before it touches the flag, so
    // the new document's queue is not disturbed.
    ++epoch_;

    presence_->remove_local_state();
    // Tells the others that this presence is gone while its document still exists; the new
    // document gets a presence of its own below.
    send_awareness(presence_->encode_base64());

    // The awareness lives on the old document: it goes first.
    presence_.reset();
    doc_ = sync::new_doc();
    presence_ = std::make_unique<collab::Presence>(doc_, user_, now());

    generation_.reset();
    load_state_ = LoadState::Loading;
    Q_EMIT state_changed();
    Q_EMIT sync_status_changed();
    load();
}

void SharedDescription::close() {
    if (closed_) return;
    closed_ = true;
    heartbeat_timer_->stop();
    flush_broadcast();
    // Moves the waiting edits into the post queue and starts the first request. Presence and the
    // channel are given up only after the last broadcast, which still needs the channel.
    save_pending(false);
    presence_->remove_local_state();
    send_awareness(presence_->encode_base64());
    hub_->unsubscribe(channel_);
}

void SharedDescription::close_and_release(std::unique_ptr<SharedDescription> entity) {
    if (!entity) return;
    entity->close();
    // With nothing left to save, the unique_ptr destroys the entity on return.
    if (!entity->saving()) return;
    // Text typed behind a save still on its way would go with the entity: it stays until the
    // queue is empty, owned by the application so that it never outlives it.
    auto* self = entity.release();
    // Cuts the signals going out to others, whose receivers may not expect an entity that outlives
    // the panel. Save replies do not come through these signals, so the queue still drains.
    self->disconnect(self, nullptr, nullptr, nullptr);
    self->setParent(QCoreApplication::instance());
    self->release_when_saved_ = true;
}

void SharedDescription::release_if_saved() {
    if (release_when_saved_ && !saving()) {
        release_when_saved_ = false;
        // Deferred deletion, because this runs inside the entity's own reply handlers, which still
        // return through it. The flag is cleared first so that a second call does not ask again.
        deleteLater();
    }
}

void SharedDescription::heartbeat() {
    // Renews the local state so that the others do not take this client for silent; the same beat
    // drops those who have gone silent here. The timer is started anew each time.
    presence_->set_local_state();
    send_awareness(presence_->encode_base64());
    if (presence_->remove_clients(now())) refresh_remote_cursors();
    heartbeat_timer_->start(sync::heartbeat_interval, [this] { heartbeat(); });
}

// ---- Editor to document --------------------------------------------------------------------

void SharedDescription::on_editor_event(RichEditorEvent event) {
    if (!editor_) return;
    if (load_state_ != LoadState::Loaded) {
        // Typed after the first load failed (the editor stays read-only while loading): the
        // load reply that comes later must not lose it.
        if (event == RichEditorEvent::Changed && writable_ && load_state_ == LoadState::Failed) unshared_ = true;
        return;
    }
    if (event == RichEditorEvent::Changed && writable_) {
        const Json json = rich_text::RichDocument::to_json(editor_->document().blocks);
        // No update comes back when the document already says the same as the editor, so such an
        // event neither broadcasts nor saves.
        if (auto update = apply_editor_json(json)) {
            only_seed_pending_ = false;
            on_local_update(std::move(*update));
        }
    }
    // Leaving or submitting the editor sends what is waiting at once instead of letting the two
    // delays run out.
    if (event == RichEditorEvent::Blur || event == RichEditorEvent::Submit) {
        flush_broadcast();
        save_pending(false);
    }
    // Stays empty without focus, which takes this client's cursor away for the others. The
    // selection is captured after the edit went into the document, so that its positions refer to
    // the text just typed.
    std::optional<Json> cursor;
    if (editor_->focused()) {
        if (const auto relative = capture_selection()) cursor = collab::cursors::selection_to_json(*relative);
    }
    send_awareness(presence_->set_cursor(std::move(cursor)));
    refresh_remote_cursors();
}

// Writes the editor's content into the shared document and returns only what changed, as one
// update. The change is picked up by an observer that is registered just for this transaction; it
// refers to a local variable, so it must be removed before returning.
std::optional<crdt::Bytes> SharedDescription::apply_editor_json(const Json& json) {
    const Json canonical = collab::schema::normalize_node(json);
    crdt::Bytes update;
    const int observer = doc_.doc->observe_after_transaction([&update](const crdt::Transaction& txn) {
        if (txn.local()) update = txn.encode_update();
    });
    doc_.doc->transact(
        [&](crdt::Transaction& txn) { collab::y_prosemirror::update_fragment(txn, doc_.fragment, canonical); });
    doc_.doc->unobserve(observer);
    // A transaction that changed nothing still encodes to a few bytes, so the size is compared
    // with that of an empty update rather than with zero.
    if (update.size() <= sync::empty_update_size) return std::nullopt;
    return update;
}

std::optional<rich_text::RelativeSelection> SharedDescription::capture_selection() const {
    if (!editor_) return std::nullopt;
    return collab::cursors::selection_to_relative(*doc_.doc, editor_->document().blocks, editor_->document().selection);
}

// Remembers the ends of an input method's composition as positions tied to the document's content,
// so that replace_editor can find them again after remote text has moved them. With no composition
// both ends stay empty.
void SharedDescription::capture_marked_range() {
    marked_start_.reset();
    marked_end_.reset();
    if (!editor_ || !editor_->core().marked_range) return;
    const rich_text::EditorCore& core = editor_->core();
    const auto flat = collab::cursors::flatten_fragment(doc_.fragment);
    // The marked range holds offsets only; its block is the one with the caret.
    const uint64_t block = core.document.selection.head.block;
    marked_start_ = collab::cursors::position_to_relative(flat, core.document.blocks, {block, core.marked_range->start});
    marked_end_ = collab::cursors::position_to_relative(flat, core.document.blocks, {block, core.marked_range->end});
}

void SharedDescription::replace_editor(const std::optional<rich_text::RelativeSelection>& relative,
                                       bool keep_selection) {
    if (!editor_) return;
    rich_text::EditorCore& core = editor_->core();
    bool cut = false;
    const Json json = collab::y_prosemirror::fragment_to_json(doc_.fragment, &cut);
    // Reported once per entity, since the same deep tree is rendered again with every incoming
    // update.
    if (cut && !deep_reported_) {
        deep_reported_ = true;
        qWarning("shared description of task %s nests too deep: the deepest levels are not shown", task_id_.c_str());
    }
    if (!keep_selection) {
        if (core.marked_range) {
            if (auto* method = QGuiApplication::inputMethod()) method->reset();
        }
        core.replace_from_shared(json, std::optional<rich_text::Selection>());
        Q_EMIT content_replaced();
        return;
    }
    // A composition in progress stays marked when both of its ends are found again in the
    // caret's block; otherwise the input method is told to drop it before the text changes
    // under it (it would insert the composed text a second time).
    std::optional<rich_text::ByteRange> marked;
    const auto was_marked = core.marked_range;
    if (was_marked) {
        // The coming blocks are built ahead of the replacement, so that the composition's ends can
        // be looked up in them while the input method can still be reset against the old text.
        const auto next = rich_text::RichDocument::ensure_trailing_paragraph(rich_text::RichDocument::from_json(json));
        const auto resolved =
            relative ? collab::cursors::relative_to_selection(*doc_.doc, next, *relative) : std::nullopt;
        // The marked range's ends were captured before the change, against the old blocks.
        if (resolved && marked_start_ && marked_end_) {
            const auto flat = collab::cursors::flatten_fragment(doc_.fragment);
            const auto start = collab::cursors::relative_to_position(*doc_.doc, flat, next.blocks, *marked_start_);
            const auto end = collab::cursors::relative_to_position(*doc_.doc, flat, next.blocks, *marked_end_);
            if (start && end && start->block == resolved->head.block && end->block == resolved->head.block &&
                start->offset <= end->offset)
                marked = rich_text::ByteRange{start->offset, end->offset};
        }
        if (!marked) {
            if (auto* method = QGuiApplication::inputMethod()) method->reset();
        }
    }
    core.replace_from_shared(json, relative, *doc_.doc, collab::cursors::relative_to_selection);
    // Marked again only after the replacement, because the offsets count in the new blocks. The
    // caret's block is checked first, since the marking is read relative to it.
    if (marked && core.document.selection.head.block < core.document.blocks.size()) {
        core.marked_range = marked;
        if (core.on_redraw) core.on_redraw();
    }
    Q_EMIT content_replaced();
}

// ---- Outgoing ------------------------------------------------------------------------------

void SharedDescription::on_local_update(crdt::Bytes update) {
    // An update too large for a realtime event goes out through the save request instead, with
    // relay set so that the others receive it too. A client that may not write has no such way, so
    // there the update stays local.
    if (!sync::fits_event(update.size())) {
        if (!writable_) return;
        save_batch_.push_back(std::move(update));
        Q_EMIT sync_status_changed();
        save_pending(true);
        return;
    }
    broadcast_batch_.push_back(update);
    // A running timer is not restarted: the first update of a batch sets the moment of sending,
    // and steady typing cannot push it back.
    if (!broadcast_timer_->active()) broadcast_timer_->start(sync::broadcast_delay, [this] { flush_broadcast(); });
    if (!writable_) return;
    save_batch_.push_back(std::move(update));
    Q_EMIT sync_status_changed();
    schedule_save(sync::save_delay);
}

void SharedDescription::flush_broadcast() {
    broadcast_timer_->stop();
    // The batch is taken out before sending, so that updates arriving later start a new one.
    auto batch = std::exchange(broadcast_batch_, {});
    if (batch.empty()) return;
    if (auto merged = sync::merge_updates(batch)) {
        broadcast_update(*merged);
        return;
    }
    // One update that does not merge must not take the others with it.
    for (const auto& update : batch) broadcast_update(update);
}

void SharedDescription::broadcast_update(const crdt::Bytes& update) {
    std::string text = collab::base64::encode(update);
    // The limit applies to the encoded text, and base64 turns 3 bytes into 4 characters: 3000
    // bytes become 4000. A merged batch can therefore be too long even when each of its updates
    // fitted.
    if (text.size() > sync::max_event_chars) {
        if (!writable_) return;
        // Queued for the save request with relay set and without the rendered description.
        post_queue_.push_back({update, true, false});
        Q_EMIT sync_status_changed();
        post_next();
        return;
    }
    trigger("doc-update", sync::update_event(text, generation_));
}

void SharedDescription::schedule_save(std::chrono::milliseconds delay) {
    // The earlier deadline stands, so continuous edits cannot put off a save without end.
    if (save_timer_->active()) return;
    save_timer_->start(delay, [this] { save_pending(false); });
}

void SharedDescription::save_pending(bool relay) {
    save_timer_->stop();
    auto batch = std::exchange(save_batch_, {});
    // An update that does not decode is refused by the service and would keep every batch it
    // is in from merging: it is dropped, once, with a report.
    const auto undecodable = std::erase_if(batch, [](const crdt::Bytes& update) { return !sync::decodes(update); });
    if (undecodable > 0)
        view_failure::handle_text(std::to_string(undecodable) + " local update(s) that do not decode were dropped",
                                  {.report = view_failure::Report::failure(save_action)});
    // With nothing to post, no reply will come later to release a closed entity, so a batch that
    // was dropped whole has to check for that here.
    if (batch.empty()) {
        if (undecodable > 0) {
            Q_EMIT sync_status_changed();
            release_if_saved();
        }
        return;
    }
    // One post for the whole batch where possible; otherwise each update is queued by itself, in
    // order.
    if (auto merged = sync::merge_updates(batch)) {
        post_queue_.push_back({std::move(*merged), relay, true});
    } else {
        for (auto& update : batch) post_queue_.push_back({std::move(update), relay, true});
    }
    Q_EMIT sync_status_changed();
    post_next();
}

// Sends the next queued post unless one is under way, so saves reach the service in the order they
// were made. It is called after each addition to the queue and after each reply that leaves the
// queue standing. Without an api client the queue just waits.
void SharedDescription::post_next() {
    if (in_flight_ || post_queue_.empty() || !options_.api) return;
    PendingPost item = std::move(post_queue_.front());
    post_queue_.pop_front();
    in_flight_ = true;
    std::optional<Json> body_doc;
    if (item.body_doc) {
        // A tree read with levels left out is not sent as the stored description; the update holds
        // all of it.
        bool cut = false;
        // The description is rendered at sending time, not when the post was queued, so it
        // reflects the document's newest state.
        body_doc = collab::y_prosemirror::fragment_to_json(doc_.fragment, &cut);
        if (cut) body_doc.reset();
    }
    Json body = sync::save_body(collab::base64::encode(item.update), generation_, item.relay, body_doc);
    const uint64_t epoch = epoch_;
    auto make = [client = options_.api, project = project_key_, task = task_id_, body = std::move(body)] {
        return sdk::task_document::save(client, project, task, body);
    };
    // The update travels with its reply handler, because it has left the queue and a failed save
    // must be able to put it back.
    request(
        this, std::move(make),
        [epoch, update = std::move(item.update)](SharedDescription& self, sdk::Result<Json> result) mutable {
            self.on_saved(epoch, std::move(update), std::move(result));
        },
        false);
}

void SharedDescription::on_saved(uint64_t epoch, crdt::Bytes update, sdk::Result<Json> result) {
    // A reply from before a reset: its document is gone, and a failure puts nothing back.
    if (epoch != epoch_) return;
    in_flight_ = false;
    Q_EMIT sync_status_changed();
    if (result) {
        const Json& reply = *result;
        if (reply.is_object()) {
            const auto found = reply.find("excerpt");
            if (found != reply.end() && found->is_string())
                Q_EMIT excerpt(QString::fromStdString(found->get<std::string>()));
        }
        post_next();
        release_if_saved();
        return;
    }
    if (closed_ && result.error().status() == 409) {
        // Another generation replaced the stored document after the panel closed: the editor
        // that could write the text back is gone.
        drop_after_close(save_action, result.error());
        return;
    }
    if (result.error().status() == 409) {
        // The refused update is still in the editor: the reload writes it back (unless it was
        // only the seed).
        if (!only_seed_pending_) unshared_ = true;
        // The service refused the save because its document is another one now; saving again would
        // be refused too, so the client starts over from the stored document.
        reset();
        return;
    }
    report_error(save_action, result.error());
    // Back to the front, ahead of edits made since, and tried again after the retry delay together
    // with them. Posts already queued do not wait for that.
    save_batch_.insert(save_batch_.begin(), std::move(update));
    Q_EMIT sync_status_changed();
    schedule_save(sync::retry_delay);
    post_next();
}

void SharedDescription::drop_after_close(const char* action, const sdk::Error& error) {
    report_error(action, error);
    save_timer_->stop();
    save_batch_.clear();
    post_queue_.clear();
    Q_EMIT sync_status_changed();
    release_if_saved();
}

// Sends the full document state to take the place of the stored updates up to the given id. The
// state may contain newer edits as well; merging those again later changes nothing.
void SharedDescription::send_compaction(int64_t up_to_id) {
    if (!options_.api) return;
    Json body = sync::compact_body(collab::base64::encode(collab::encode_state(doc_)), up_to_id, generation_);
    const uint64_t epoch = epoch_;
    auto make = [client = options_.api, project = project_key_, task = task_id_, body = std::move(body)] {
        return sdk::task_document::compact(client, project, task, body);
    };
    request(
        this, std::move(make),
        [epoch](SharedDescription& self, sdk::Result<void> result) { self.on_compacted(epoch, std::move(result)); },
        true);
}

void SharedDescription::on_compacted(uint64_t epoch, sdk::Result<void> result) {
    // Success needs no action here: the document in memory is the same before and after
    // compaction.
    if (epoch != epoch_ || result) return;
    if (closed_ && result.error().status() == 409) {
        // Another generation replaced the stored document after the panel closed: what is still
        // queued belongs to the replaced one, and no editor is left to write it back.
        drop_after_close(compact_action, result.error());
        return;
    }
    if (result.error().status() == 409) {
        reset();
        return;
    }
    // Other failures are only reported. Compaction just shortens the stored list, and a later load
    // that is still over the threshold tries again.
    report_error(compact_action, result.error());
}

void SharedDescription::send_sync() {
    // The state vector says what this client already has, so the others can answer with just the
    // difference.
    trigger("doc-sync", sync::sync_event(collab::base64::encode(collab::state_vector(doc_)), generation_));
    broadcast_awareness();
}

void SharedDescription::broadcast_awareness() { send_awareness(presence_->encode_base64()); }

// ---- Incoming ------------------------------------------------------------------------------

void SharedDescription::on_realtime_event(const realtime::RealtimeEvent& event) {
    // Closed: the channel is left; only the saves still queued go on.
    if (closed_) return;
    if (const auto* members = event.as<realtime::RealtimeEvent::Members>()) {
        if (members->channel != channel_) return;
        std::set<std::string> next;
        for (const auto& [id, _] : members->members) next.insert(id);
        std::vector<std::string> departed;
        for (const auto& id : members_)
            if (!next.contains(id)) departed.push_back(id);
        // An empty set means this is the first list since joining or since a resync. Only then is
        // a sync request sent; later lists just remove those who left.
        const bool first = members_.empty();
        members_ = std::move(next);
        if (first) send_sync();
        bool removed = false;
        // The call stands before the "||" so that it runs for every departed member; the other way
        // round it would stop after the first removal.
        for (const auto& id : departed) removed = presence_->remove_user(id) || removed;
        if (removed) refresh_remote_cursors();
        return;
    }
    if (event.is<realtime::RealtimeEvent::Resynced>()) {
        // Events may have been missed, so the stored document is loaded again. Clearing the
        // members makes the next list count as the first, which triggers a sync with the others.
        members_.clear();
        load();
        return;
    }
    const auto* message = event.as<realtime::RealtimeEvent::Message>();
    if (!message || message->channel != channel_) return;
    const std::string_view name = sync::event_name(message->event);
    const Json& data = message->data;
    if (name == "TaskDocumentReset") {
        const auto generation = sync::read_generation(data);
        // Resets when the announced generation differs from the known one, or when just one of the
        // two is present. If they are equal, or both absent, this client already follows the right
        // document.
        if (generation ? !(generation_ && *generation_ == *generation) : generation_.has_value()) reset();
        return;
    }
    if (!data.is_object()) return;
    // An event from another generation belongs to a different document and is ignored. When either
    // side has no generation there is nothing to compare, and the event is let through.
    if (const auto generation = sync::read_generation(data); generation && generation_ && *generation != *generation_)
        return;

    auto text_field = [&data](const char* key) -> const std::string* {
        const auto found = data.find(key);
        return found != data.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    if (name == "doc-update" || name == "TaskDocumentUpdated") {
        const std::string* text = text_field("update");
        if (!text) return;
        const auto bytes = collab::base64::decode(*text);
        if (!bytes) return;
        const auto relative = capture_selection();
        capture_marked_range();
        const bool applied = collab::apply_update(doc_, *bytes);
        // Before the load has finished, the update stays in the document only; apply_loaded
        // renders it with the rest.
        if (applied && load_state_ == LoadState::Loaded) {
            replace_editor(relative, true);
            refresh_remote_cursors();
        }
        return;
    }
    if (name == "doc-sync") {
        const std::string* text = text_field("sv");
        if (!text) return;
        const auto bytes = collab::base64::decode(*text);
        if (!bytes) return;
        // Answers with what the asking client lacks, and stays quiet when the difference is no
        // larger than an empty update.
        if (const auto diff = diff_for_state_vector(*bytes); diff && diff->size() > sync::empty_update_size)
            broadcast_update(*diff);
        // Sent even without a difference, so that a newcomer sees this participant without waiting
        // for the next heartbeat.
        broadcast_awareness();
        return;
    }
    if (name == "awareness") {
        const std::string* text = text_field("state");
        if (!text) return;
        if (presence_->apply_remote(*text, now())) refresh_remote_cursors();
    }
}

std::optional<crdt::Bytes> SharedDescription::diff_for_state_vector(const crdt::Bytes& state_vector) const {
    auto diff = doc_.doc->try_encode_state_as_update(state_vector);
    // A state vector that cannot be read gives no difference, and the caller then sends no update.
    if (!diff) return std::nullopt;
    return std::move(*diff);
}

void SharedDescription::refresh_remote_cursors() {
    bool changed = false;
    if (editor_) {
        // Compared before and after, so that awareness messages which move nothing do not signal a
        // change.
        const auto before = editor_->remote_cursors();
        collab::refresh_remote_cursors(*editor_, *presence_, *doc_.doc);
        changed = editor_->remote_cursors() != before;
    }
    // A participant without a cursor (their editor has no focus) still shows among the peers:
    // joining, leaving or falling silent changes the list even when no cursor moved.
    std::vector<std::tuple<uint64_t, std::string, std::string>> now_showing;
    // Only client, name and colour are compared here; cursor movement is already covered above.
    for (auto& peer : peers()) now_showing.emplace_back(peer.client, std::move(peer.name), std::move(peer.color));
    if (now_showing != announced_peers_) {
        announced_peers_ = std::move(now_showing);
        changed = true;
    }
    if (changed) Q_EMIT peers_changed();
}

std::vector<collab::RemotePresence> SharedDescription::peers() const {
    return presence_->remote_cursors(presence_->awareness().client_id());
}

}  // namespace task

namespace task_abilities {

bool text_edit_allowed(const std::optional<abilities::Abilities>& granted, bool comment_editor,
                       const task::SharedDescription* shared) {
    if (comment_editor) return abilities::has(granted, "comments_create");
    // A description without a shared entity depends on the ability alone. With one, only Loading
    // blocks typing: after a failed load it stays allowed, and on_editor_event marks such text to
    // be written back by a later load.
    return abilities::has(granted, "tasks_description") &&
           (!shared || shared->load_state() != task::LoadState::Loading);
}

}  // namespace task_abilities
