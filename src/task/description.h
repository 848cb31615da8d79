#pragma once

// Saving the task's description from the panel's editor while no shared description is live:
// two seconds after the last change, on blur and on the submit keys.
//
//   task::DescriptionSaver saver(detail, &description_editor, [&] { return shared_loaded(); });
//   description_editor.on_event = [&](auto event) { saver.on_event(event); };
//
// The editor must outlive the saver (declare the saver after the editor): a saver destroyed
// with a text the server has not taken (a change waiting, or a failed save) sends it first.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "sdk/json.h"

namespace rich_text {
class EditorCore;
enum class RichEditorEvent;
}  // namespace rich_text

namespace task {
class TaskDetail;
}

namespace description {

// PATCH /p/{project}/tasks/{task} with exactly {"body_doc": document}. Success stores the
// server's task; failure reports "save a description" and raises SaveFailed. `done` (success or
// not) runs afterwards while the detail lives.
//
// The request outlives the detail (a panel closing sends its last text and goes at once): when
// the detail is gone by the answer, a failure is still reported, with the toast
// "task.description_kept", and its text is kept as the task's draft.
// `base` is the text the server held when the editor's text was typed over it.
void save(task::TaskDetail& detail, sdk::Json document, sdk::Json base, std::function<void(bool saved)> done = {});

// Description texts whose save failed after their panel had gone, one per signed-in user and
// task, for the next panel of that task to put back into its editor (where it is saved again).
// Saves are counted in the order they were sent: a draft gives way to a later save of its task
// that the server took, and a failed save older than the kept draft changes nothing. A draft
// holds the text it was typed over (`base`, what the server held then): it is only put back
// while the task still holds that text.
namespace drafts {

struct Draft {
    sdk::Json base;
    sdk::Json document;
    friend bool operator==(const Draft&, const Draft&) = default;
};

void keep(const std::string& user, const std::string& project, const std::string& task_id, std::uint64_t number,
          Draft draft);
void taken(const std::string& user, const std::string& project, const std::string& task_id, std::uint64_t number);
// Hands the draft over and forgets it; none when the task has none.
std::optional<Draft> take(const std::string& user, const std::string& project, const std::string& task_id);
// Forgets the drafts of everyone but `user` (all of them when nobody is signed in).
void keep_only(const std::optional<std::string>& user);
// The signed-in user drafts are kept for ("" without a session). The first draft kept starts
// following the session: a sign-out or another user signing in drops the drafts.
std::string current_user();

}  // namespace drafts

}  // namespace description

namespace task {

// A single-shot timer (a QTimer in the program; tests drive their own).
class SaveTimer {
public:
    virtual ~SaveTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};
std::unique_ptr<SaveTimer> make_save_timer();

class DescriptionSaver final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds quiet_time{2000};

    // Sends one document and calls `done` with whether the server took it (description::save
    // on the detail unless a test puts its own in).
    using Send = std::function<void(sdk::Json document, std::function<void(bool saved)> done)>;

    // `shared_live`: whether the shared description has loaded its document (then saving is its
    // business and this saver sends nothing); empty: never live.
    DescriptionSaver(TaskDetail* detail, rich_text::EditorCore* editor, std::function<bool()> shared_live = {},
                     std::unique_ptr<SaveTimer> timer = {}, Send send = {}, QObject* parent = nullptr);
    ~DescriptionSaver() override;

    void set_shared_live(std::function<bool()> shared_live) { shared_live_ = std::move(shared_live); }

    // Changed restarts the timer; Blur and Submit flush now; other events do nothing here.
    void on_event(rich_text::RichEditorEvent event);
    // Sends the editor's document unless it equals what the server is to hold: the latest text
    // still on its way when it was sent after the last one taken, else the last one taken.
    //
    // The server holds the text of the latest save it took, counted in the order the saves were
    // sent, whatever order the answers come in; the editor's baseline follows it. A later save
    // that fails leaves the baseline on what the server took before, so the next flush sends the
    // document again.
    //
    // Once no text is on its way and the document differs from what the server holds, it goes
    // again after the quiet time; when that re-send is refused too, it waits for the next change,
    // blur or close.
    void flush();
    bool timer_pending() const { return timer_->active(); }
    // A text is on its way to the server.
    bool saving() const { return !pending_.empty(); }

Q_SIGNALS:
    // A text went out or was answered (the baseline may have moved).
    void state_changed();

private:
    bool live() const { return shared_live_ && shared_live_(); }
    void answered(uint64_t number, bool saved);
    // `again`: a re-send after an answer left the document unsaved, not a change or a blur.
    void send(bool again);
    QPointer<TaskDetail> detail_;
    rich_text::EditorCore* editor_;
    std::function<bool()> shared_live_;
    std::unique_ptr<SaveTimer> timer_;
    Send send_;
    // The texts sent and not answered yet, by their send number.
    std::map<uint64_t, sdk::Json> pending_;
    // How many texts were sent, and the number of the latest one the server took (0: none since
    // the baseline was installed).
    uint64_t sent_ = 0;
    uint64_t held_ = 0;
    // The number of the latest re-send made on its own after an answer (0: none).
    uint64_t resent_ = 0;
};

}  // namespace task
