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
#include <functional>
#include <memory>
#include <optional>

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
void save(task::TaskDetail& detail, sdk::Json document, std::function<void(bool saved)> done = {});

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

    // `shared_live`: whether the shared description has loaded its document (then saving is its
    // business and this saver sends nothing); empty: never live.
    DescriptionSaver(TaskDetail* detail, rich_text::EditorCore* editor, std::function<bool()> shared_live = {},
                     std::unique_ptr<SaveTimer> timer = {}, QObject* parent = nullptr);
    ~DescriptionSaver() override;

    void set_shared_live(std::function<bool()> shared_live) { shared_live_ = std::move(shared_live); }

    // Changed restarts the timer; Blur and Submit flush now; other events do nothing here.
    void on_event(rich_text::RichEditorEvent event);
    // Sends the editor's document unless it equals what the server will hold: the text being
    // sent, else the saved baseline. The baseline moves to a text only when the server has taken
    // it and no later text was sent meanwhile.
    void flush();
    bool timer_pending() const { return timer_->active(); }
    // A text is on its way to the server.
    bool saving() const { return in_flight_.has_value(); }

private:
    bool live() const { return shared_live_ && shared_live_(); }
    QPointer<TaskDetail> detail_;
    rich_text::EditorCore* editor_;
    std::function<bool()> shared_live_;
    std::unique_ptr<SaveTimer> timer_;
    // The latest text sent and not answered yet, and how many texts were sent.
    std::optional<sdk::Json> in_flight_;
    uint64_t sent_ = 0;
};

}  // namespace task
