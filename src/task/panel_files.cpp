// The task panel's own files: loading the list, attaching files one after another, deleting
// one, and the Files section that shows them.

#include <QPointer>

#include "bridge.h"
#include "sdk/api/task_attachments.h"
#include "session.h"
#include "task/panel.h"
#include "view_failure.h"

namespace task_panel {

namespace {

void report_attach_failure(const uploads::Failure& failure) {
    const view_failure::Options options{.report = view_failure::Report::failure("attach a file"),
                                        .toast = view_failure::Toast::text("task.attach_failed")};
    if (failure.error) view_failure::handle(*failure.error, options);
    else view_failure::handle_text(failure.text, options);
}

}  // namespace

void TaskPanel::start_files(realtime::Realtime* hub) {
    // The delete buttons follow the signed-in user: known only once a restore ends, and another
    // one after a sign-out and a new sign-in.
    if (auto* session = session::Session::global()) {
        files_section_.set_user(session->user_id());
        connect(session, &session::Session::changed, this,
                [this, session] { files_section_.set_user(session->user_id()); });
    }
    connect(&files_, &task::AttachmentList::list_changed, this, &TaskPanel::refresh_files_section);
    QPointer<TaskPanel> self(this);
    files_live_ = task_editors::subscribe_realtime(detail_, &files_, project_.id,
                                                   [self] {
                                                       if (self) self->load_attachments();
                                                   },
                                                   hub);
    load_attachments();
}

void TaskPanel::refresh_files_section() { files_section_.set_attachments(files_.records()); }

void TaskPanel::load_attachments() {
    files_.start_load();
    run_load_attachments(++files_generation_);
}

QCoro::Task<> TaskPanel::run_load_attachments(std::uint64_t generation) {
    QPointer<TaskPanel> self(this);
    auto pending = bridge::spawn_network(&sdk::task_attachments::list, api_, project_.slug, task_id_);
    pending.stop_with(this);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the task's files")});
        if (generation == files_generation_) files_.set_failed(view_failure::failure_kind(result.error()));
        co_return;
    }
    // An older list answered late would bring back what a newer load no longer holds.
    if (generation != files_generation_) co_return;
    files_.set_loaded(std::move(*result));
}

bool TaskPanel::drop_urls(const QList<QUrl>& urls) {
    // Files are attached only by those who may edit the description, as the Attach button.
    if (!can_attach()) return false;
    std::vector<std::string> paths;
    for (const auto& url : urls)
        if (url.isLocalFile()) paths.push_back(attachments::local_path(url));
    const auto files = attachments::existing_files(paths);
    if (files.empty()) return false;
    on_drop_files(files);
    return true;
}

void TaskPanel::on_drop_files(const std::vector<std::string>& paths) {
    std::vector<uploads::FileSource> files;
    for (const auto& path : attachments::existing_files(paths)) files.push_back(uploads::LocalFile{path});
    attach_files(std::move(files));
}

void TaskPanel::pick_files(const QList<QUrl>& urls) {
    if (!can_attach()) return;
    std::vector<std::string> paths;
    for (const auto& url : urls)
        if (url.isLocalFile()) paths.push_back(attachments::local_path(url));
    on_drop_files(paths);
}

void TaskPanel::attach_files(std::vector<uploads::FileSource> files) {
    if (files.empty()) return;
    QStringList names;
    for (const auto& file : files) {
        if (const auto* local = std::get_if<uploads::LocalFile>(&file)) names.append(QString::fromStdString(local->path));
        else names.append(QString::fromStdString(std::get<uploads::MemoryFile>(file).name));
    }
    files_.add_pending_uploads(files.size());
    Q_EMIT files_taken(names);
    run_attach(std::move(files));
}

QCoro::Task<> TaskPanel::run_attach(std::vector<uploads::FileSource> files) {
    QPointer<TaskPanel> self(this);
    // Copied once: every file goes to the task the panel showed when the files were handed over.
    const auto api = api_;
    const std::string project = project_.slug;
    const std::string task = task_id_;
    for (auto& file : files) {
        auto pending = bridge::spawn_network(&uploads::attach, api, project, task, std::move(file));
        pending.stop_with(this);
        auto result = co_await std::move(pending);
        // A panel gone abandons the files not yet sent.
        if (!bridge::alive(self)) co_return;
        files_.finish_pending_upload();
        if (result) load_attachments();
        else report_attach_failure(result.error());
    }
}

void TaskPanel::delete_attachment(const QString& id) { run_delete_attachment(id.toStdString()); }

QCoro::Task<> TaskPanel::run_delete_attachment(std::string id) {
    QPointer<TaskPanel> self(this);
    files_.remove(id);
    auto pending = bridge::spawn_network(&sdk::task_attachments::delete_, api_, project_.slug, task_id_, id);
    auto result = co_await std::move(pending);
    // A panel released meanwhile drops the answer, a refusal too.
    if (result || !bridge::alive(self)) co_return;
    view_failure::handle(result.error(), {.report = view_failure::Report::failure("delete a file")});
    load_attachments();
}

void TaskPanel::open_attachment(int index) {
    if (index < 0 || std::size_t(index) >= files_section_.viewer_list().size()) return;
    Q_EMIT attachment_open_requested(index);
}

}  // namespace task_panel
