#include "task/description.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include <QTimer>

#include "bridge.h"
#include "session.h"
#include "view_failure.h"
#include "rich_text/editor.h"
#include "rich_text/model.h"
#include "sdk/api/path.h"
#include "sdk/json_equal.h"
#include "sdk/record_table.h"
#include "task/model.h"

namespace description {

namespace {

QCoro::Task<sdk::Result<sdk::Task>> send_body_doc(std::shared_ptr<sdk::ApiClient> client, std::string project,
                                                  std::string task_id, sdk::Json document) {
    sdk::Json body = sdk::Json::object();
    body["body_doc"] = std::move(document);
    auto answer = co_await client->send("PATCH", sdk::api::path("/p/{}/tasks/{}", project, task_id), sdk::QueryList(),
                                        std::move(body));
    co_return sdk::from_member<sdk::Task>(std::move(answer), "task");
}

struct Kept {
    std::uint64_t number = 0;
    drafts::Draft draft;
};

struct TaskDrafts {
    // The latest save the server took, by send number, and the draft kept (if any).
    std::uint64_t taken = 0;
    std::optional<Kept> kept;
};

// By user, project and task.
using DraftKey = std::tuple<std::string, std::string, std::string>;

std::map<DraftKey, TaskDrafts>& draft_store() {
    static std::map<DraftKey, TaskDrafts> store;
    return store;
}

// Drafts belong to whoever typed them: once the session changes hands they go.
void follow_session() {
    static QPointer<session::Session> followed;
    auto* current = session::Session::global();
    if (!current || followed == current) return;
    followed = current;
    QObject::connect(current, &session::Session::changed, current,
                     [current] { drafts::keep_only(current->user_id()); });
}

std::uint64_t next_save_number() {
    static std::uint64_t sent = 0;
    return ++sent;
}

QCoro::Task<> run_save(QPointer<task::TaskDetail> detail, sdk::Json document, sdk::Json base,
                       std::function<void(bool)> done) {
    const std::uint64_t number = next_save_number();
    const std::string user = drafts::current_user();
    const std::string project = detail->project_slug();
    const std::string task_id = detail->task_id();
    sdk::Json sent = document;
    auto pending = bridge::spawn_network(&send_body_doc, detail->api(), project, task_id, std::move(document));
    auto result = co_await std::move(pending);
    if (result) drafts::taken(user, project, task_id, number);
    if (!bridge::alive(detail)) {
        // Its panel has gone: nobody else will tell the user, and the editor holding the text
        // is gone too.
        if (!result) {
            drafts::keep(user, project, task_id, number, {std::move(base), std::move(sent)});
            view_failure::handle(result.error(), {.report = view_failure::Report::failure("save a description"),
                                                  .toast = view_failure::Toast::text("task.description_kept")});
        }
        co_return;
    }
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("save a description")});
        detail->raise_notice(task::TaskDetailNotice::SaveFailed);
    } else {
        detail->set_task(std::move(*result));
    }
    if (done) done(result.has_value());
}

}  // namespace

void save(task::TaskDetail& detail, sdk::Json document, sdk::Json base, std::function<void(bool saved)> done) {
    run_save(QPointer<task::TaskDetail>(&detail), std::move(document), std::move(base), std::move(done));
}

namespace drafts {

void keep(const std::string& user, const std::string& project, const std::string& task_id, std::uint64_t number,
          Draft draft) {
    follow_session();
    auto& entry = draft_store()[{user, project, task_id}];
    if (number <= entry.taken || (entry.kept && entry.kept->number >= number)) return;
    entry.kept = Kept{number, std::move(draft)};
}

void taken(const std::string& user, const std::string& project, const std::string& task_id, std::uint64_t number) {
    // Kept for every task saved: a failure answered later may belong to an older save.
    auto& entry = draft_store()[{user, project, task_id}];
    entry.taken = std::max(entry.taken, number);
    if (entry.kept && entry.kept->number < entry.taken) entry.kept.reset();
}

std::optional<Draft> take(const std::string& user, const std::string& project, const std::string& task_id) {
    auto& store = draft_store();
    const auto found = store.find({user, project, task_id});
    if (found == store.end() || !found->second.kept) return std::nullopt;
    auto draft = std::move(found->second.kept->draft);
    found->second.kept.reset();
    return draft;
}

void keep_only(const std::optional<std::string>& user) {
    std::erase_if(draft_store(), [&user](const auto& entry) { return !user || std::get<0>(entry.first) != *user; });
}

std::string current_user() {
    auto* current = session::Session::global();
    return current ? current->user_id().value_or(std::string()) : std::string();
}

}  // namespace drafts

}  // namespace description

namespace task {

namespace {

class QtSaveTimer final : public SaveTimer {
public:
    QtSaveTimer() { timer_.setSingleShot(true); }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        QObject::disconnect(connection_);
        connection_ = QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(delay);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<SaveTimer> make_save_timer() { return std::make_unique<QtSaveTimer>(); }

DescriptionSaver::DescriptionSaver(TaskDetail* detail, rich_text::EditorCore* editor, std::function<bool()> shared_live,
                                   std::unique_ptr<SaveTimer> timer, Send send, QObject* parent)
    : QObject(parent),
      detail_(detail),
      editor_(editor),
      shared_live_(std::move(shared_live)),
      timer_(timer ? std::move(timer) : make_save_timer()),
      send_(std::move(send)) {
    if (!send_) {
        send_ = [this](sdk::Json document, std::function<void(bool)> done) {
            if (detail_ && editor_) description::save(*detail_, std::move(document), editor_->baseline, std::move(done));
        };
    }
}

DescriptionSaver::~DescriptionSaver() {
    // Nothing the user typed is lost when the panel closes: the last seconds of typing, and a
    // text whose save failed (the baseline stays behind until the server takes a text), go now.
    if (!live()) flush();
}

void DescriptionSaver::on_event(rich_text::RichEditorEvent event) {
    using rich_text::RichEditorEvent;
    if (live()) return;
    switch (event) {
    case RichEditorEvent::Changed:
        timer_->start(quiet_time, [this] { send(false); });
        break;
    case RichEditorEvent::Blur:
    case RichEditorEvent::Submit:
        flush();
        break;
    default:
        break;
    }
}

void DescriptionSaver::flush() { send(false); }

void DescriptionSaver::send(bool again) {
    timer_->stop();
    // A timer started before the shared description loaded does not send beside it.
    if (!detail_ || !editor_ || live()) return;
    auto document = rich_text::RichDocument::to_json(editor_->document.blocks);
    // What the server is to hold: the latest text on its way when it went after the last one
    // taken (its answer may still move the baseline), else the baseline.
    const bool newer_out = !pending_.empty() && pending_.rbegin()->first > held_;
    if (sdk::json_equal(document, newer_out ? pending_.rbegin()->second : editor_->baseline)) return;
    const uint64_t number = ++sent_;
    pending_.emplace(number, document);
    if (again) resent_ = number;
    QPointer<DescriptionSaver> self(this);
    send_(std::move(document), [self, number](bool saved) {
        if (self) self->answered(number, saved);
    });
    if (self) Q_EMIT state_changed();
}

void DescriptionSaver::answered(uint64_t number, bool saved) {
    const auto found = pending_.find(number);
    if (found == pending_.end()) return;
    sdk::Json document = std::move(found->second);
    pending_.erase(found);
    // A save sent before the one the server took last is overtaken by it, whenever its answer
    // comes; a failed one changes nothing the server holds.
    if (saved && number >= held_) {
        held_ = number;
        if (editor_) editor_->baseline = std::move(document);
    }
    Q_EMIT state_changed();
    // Once every answer is in, the server holds the baseline: a document that differs from it
    // (a refused save, or a taken one that the user had already undone) goes again after the
    // usual quiet time, unless a change has the timer running already. A refused re-send is not
    // repeated on its own: the next change, blur or close sends the text.
    if (!pending_.empty() || live() || !detail_ || !editor_ || timer_->active()) return;
    if (!saved && number == resent_) return;
    const auto now = rich_text::RichDocument::to_json(editor_->document.blocks);
    if (sdk::json_equal(now, editor_->baseline)) return;
    timer_->start(quiet_time, [this] { send(true); });
}

}  // namespace task
