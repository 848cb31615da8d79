#include "task/description.h"

#include <QTimer>

#include "bridge.h"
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

QCoro::Task<> run_save(QPointer<task::TaskDetail> detail, sdk::Json document, std::function<void(bool)> done) {
    auto pending =
        bridge::spawn_network(&send_body_doc, detail->api(), detail->project_slug(), detail->task_id(), std::move(document));
    auto result = co_await std::move(pending);
    if (!bridge::alive(detail)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("save a description")});
        detail->raise_notice(task::TaskDetailNotice::SaveFailed);
    } else {
        detail->set_task(std::move(*result));
    }
    if (done) done(result.has_value());
}

}  // namespace

void save(task::TaskDetail& detail, sdk::Json document, std::function<void(bool saved)> done) {
    run_save(QPointer<task::TaskDetail>(&detail), std::move(document), std::move(done));
}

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
                                   std::unique_ptr<SaveTimer> timer, QObject* parent)
    : QObject(parent),
      detail_(detail),
      editor_(editor),
      shared_live_(std::move(shared_live)),
      timer_(timer ? std::move(timer) : make_save_timer()) {}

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
        timer_->start(quiet_time, [this] { flush(); });
        break;
    case RichEditorEvent::Blur:
    case RichEditorEvent::Submit:
        flush();
        break;
    default:
        break;
    }
}

void DescriptionSaver::flush() {
    timer_->stop();
    if (!detail_ || !editor_) return;
    auto document = rich_text::RichDocument::to_json(editor_->document.blocks);
    // What the server will hold: the text on its way, else the last one it took.
    if (sdk::json_equal(document, in_flight_ ? *in_flight_ : editor_->baseline)) return;
    in_flight_ = document;
    const uint64_t sent = ++sent_;
    QPointer<DescriptionSaver> self(this);
    description::save(*detail_, document, [self, document, sent](bool saved) {
        if (!self) return;
        // Only the answer to the latest text speaks for what the server holds now; an earlier
        // one is overtaken by it.
        if (sent != self->sent_) return;
        self->in_flight_.reset();
        if (saved && self->editor_) self->editor_->baseline = document;
    });
}

}  // namespace task
