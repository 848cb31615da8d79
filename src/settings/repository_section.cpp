/*
 * Keeps the state of a project's repository connection, derives from it what a view shows, and
 * sends the requests that change it. The free functions hold the rules and need no section; the
 * getters feed them `state_` afresh on every call, so nothing derived has to be kept in step.
 * Requests leave through run(), which hands the answer to apply(), the one place where `state_` is
 * replaced. Until a first success `state_` is empty, and the getters built on it report no
 * repository, no key and no blocks.
 */
#include "settings/repository_section.h"

#include <QDesktopServices>
#include <QPointer>
#include <QQuickItem>

#include "bridge.h"
#include "clipboard.h"
#include "sdk/api/project_repository.h"
#include "session.h"
#include "task/page_openers.h"
#include "view_failure.h"

namespace settings {

namespace project_repository {

// "  main " gives "main"; "   " gives nullopt rather than "", so a blank input stays distinct from
// a sent text.
std::optional<std::string> optional_text(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

sdk::UpdateRepositoryRemoteRequest remote_request(const QString& remote, const QString& branch,
                                                  const QString& author_name, const QString& author_email) {
    sdk::UpdateRepositoryRemoteRequest request;
    // Not passed through optional_text: a blank address would go out as "". save_remote() refuses
    // a blank one before it gets here.
    request.clone_url = remote.trimmed().toStdString();
    request.default_branch = optional_text(branch);
    request.git_author_name = optional_text(author_name);
    request.git_author_email = optional_text(author_email);
    return request;
}

FormTexts form_texts(const std::optional<sdk::ProjectRepository>& repository) {
    if (!repository) return {};
    const auto text = [](const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); };
    // The order must follow the fields of FormTexts: all four are QStrings, so two swapped entries
    // would still compile and fill the wrong inputs.
    return {text(repository->clone_url), text(repository->default_branch), text(repository->git_author_name),
            text(repository->git_author_email)};
}

// Tests whether the fields are present, not what they hold: a `clone_url` of "" still counts as a
// remote and makes this false.
bool github_connected(const std::optional<sdk::ProjectRepository>& repository) {
    return repository && repository->full_name && !repository->clone_url;
}

Status status(const std::optional<sdk::ProjectRepository>& repository) {
    if (!repository) return Status::Empty;
    // A full name alone is Ready; a remote with a key is Ready; a remote without a key is
    // Incomplete, even when a full name came with it, because the remote rules out the GitHub
    // case.
    if (github_connected(repository) || (repository->clone_url && repository->ssh_public_key)) return Status::Ready;
    return Status::Incomplete;
}

std::string summary_title(const std::optional<sdk::ProjectRepository>& repository) {
    if (!repository) return {};
    if (repository->full_name) return *repository->full_name;
    // A connected SSH repository without a full name is titled by its remote: "No repository
    // connected" over its "Ready" status would say the opposite of the status.
    if (status(repository) == Status::Ready) return repository->clone_url.value_or("");
    return {};
}

// Joins the parts as they are: project "acme" adds "/p/acme/development/repository", so an origin
// that ended in a slash would give a double slash before "p".
std::string github_page(std::string_view origin, std::string_view project) {
    std::string out(origin);
    out += "/p/";
    out += project;
    out += "/development/repository";
    return out;
}

}  // namespace project_repository

namespace {

// Names the failed action in every report from apply(), the first load's included, since apply()
// is not told which request it answers.
constexpr const char* action = "change the project's repository";

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), qsizetype(value.size())); }

// One road for the four requests: the step runs on the network runtime with its own copies, and
// its answer is applied to the section while it lives. The first load is stopped when the
// section goes; a change, once sent, runs to its end.
template <class Function, class... Arguments>
QCoro::Task<> run(QPointer<RepositorySection> section, bool stop_with_section, Function function,
                  Arguments... arguments) {
    // The parameters are taken by value so that they live in the coroutine's frame; references
    // could dangle once the caller returns at the first suspension.
    auto pending = bridge::spawn_network(function, std::move(arguments)...);
    if (stop_with_section) pending.stop_with(section.data());
    auto result = co_await std::move(pending);
    // The section can be destroyed during the wait above, so this check has to stay between the
    // co_await and the first use of `section`.
    if (!bridge::alive(section)) co_return;
    section->apply(std::move(result));
}

}  // namespace

RepositorySection::RepositorySection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      project_(std::move(project)),
      open_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    // Without a client no load starts, and `load_` keeps its default value instead of showing a
    // load that would never finish.
    if (!api_) return;
    load_ = kit::LoadState::started();
    run(this, true, &sdk::project_repository::get, api_, project_);
}

RepositorySection::~RepositorySection() = default;

project_repository::FormTexts RepositorySection::inputs() const {
    return {remote_text_, branch_text_, author_name_text_, author_email_text_};
}

QString RepositorySection::title() const {
    // No state yet is passed on as no repository, which gives "" here and Status::Empty in
    // status().
    return QString::fromStdString(project_repository::summary_title(state_ ? state_->repository : std::nullopt));
}

QString RepositorySection::full_name() const {
    if (!has_repository()) return {};
    return QString::fromStdString(state_->repository->full_name.value_or(""));
}

project_repository::Status RepositorySection::status() const {
    return project_repository::status(state_ ? state_->repository : std::nullopt);
}

bool RepositorySection::can_disconnect() const {
    if (!has_repository()) return false;
    // The permission asked for follows the way the repository is connected. Whatever is not a
    // GitHub connection, an Incomplete one included, needs `can_connect_ssh`.
    return github_connected() ? state_->can_connect_github : state_->can_connect_ssh;
}

bool RepositorySection::github_shown() const {
    // Permission alone is not enough: the service must also have GitHub configured. The SSH block
    // has no such second condition.
    return state_ && state_->github_configured && state_->can_connect_github;
}

bool RepositorySection::github_connected() const {
    return state_ && project_repository::github_connected(state_->repository);
}

bool RepositorySection::ssh_shown() const { return state_ && state_->can_connect_ssh; }

QString RepositorySection::public_key() const {
    if (!has_repository()) return {};
    return QString::fromStdString(state_->repository->ssh_public_key.value_or(""));
}

bool RepositorySection::has_key() const { return has_repository() && state_->repository->ssh_public_key.has_value(); }

QString RepositorySection::remote_placeholder() const { return text(project_repository::remote_placeholder); }
QString RepositorySection::branch_placeholder() const { return text(project_repository::branch_placeholder); }
QString RepositorySection::author_name_placeholder() const { return text(project_repository::author_name_placeholder); }
QString RepositorySection::author_email_placeholder() const { return text(project_repository::author_email_placeholder); }

void RepositorySection::ask_disconnect(QQuickItem* over) {
    QPointer<RepositorySection> self(this);
    // The answer may come after the section has gone, hence the QPointer instead of `this`. The
    // disconnect() called is this class's own, which hides QObject::disconnect; through a plain
    // QObject pointer the same call would cut signal connections instead.
    page_openers::open_confirmation(over, page_openers::disconnect_repository(), [self](const std::string&) {
        if (self) self->disconnect();
    });
}

// Does not test `busy_`, unlike the other two actions, so a confirmed disconnect is sent even
// while a key or a remote save is under way.
void RepositorySection::disconnect() {
    busy_ = true;
    Q_EMIT changed();
    if (api_) run(this, false, &sdk::project_repository::remove, api_, project_);
}

void RepositorySection::generate_key() {
    if (busy_) return;
    busy_ = true;
    Q_EMIT changed();
    if (api_) run(this, false, &sdk::project_repository::generate_key, api_, project_);
}

void RepositorySection::save_remote() {
    if (busy_ || remote_text_.trimmed().isEmpty()) return;
    // Copies the inputs now, so text typed while the request runs is not part of it; a successful
    // answer then overwrites that text.
    auto body = project_repository::remote_request(remote_text_, branch_text_, author_name_text_, author_email_text_);
    busy_ = true;
    Q_EMIT changed();
    if (api_) run(this, false, &sdk::project_repository::update_remote, api_, project_, std::move(body));
}

void RepositorySection::copy_key() const {
    // has_key() also proves that the state and the repository exist, which the dereferences below
    // rely on.
    if (!has_key()) return;
    clipboard::copy_with_toast(*state_->repository->ssh_public_key);
}

void RepositorySection::open_github() const {
    // set_opener() accepts an empty function, and calling one would throw std::bad_function_call.
    if (!open_) return;
    open_(QUrl(QString::fromStdString(project_repository::github_page(session::api_base_url(), project_))));
}

// Clears `busy_` before either outcome, so views that read it on changed() see the buttons
// released after a failure too.
void RepositorySection::apply(sdk::Result<sdk::ProjectRepositoryGetResult> result) {
    busy_ = false;
    if (!result) {
        const auto& error = result.error();
        // Only a load that never succeeded turns into a failed one. After a success, a failed key
        // request leaves `load_` ready and the page in place.
        if (!load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(error));
        view_failure::handle(error, {.report = view_failure::Report::api(action), .toast = view_failure::Toast::own_words()});
        Q_EMIT changed();
        return;
    }
    // Read before the result is moved into `state_` below; afterwards the repository in `result`
    // would be moved from.
    const auto texts = project_repository::form_texts(result.value().repository);
    remote_text_ = texts.remote;
    branch_text_ = texts.branch;
    author_name_text_ = texts.author_name;
    author_email_text_ = texts.author_email;
    state_ = std::move(result.value());
    load_ = kit::LoadState::done();
    // Both signals are needed: the four input properties notify through inputs_changed, everything
    // derived from the state through changed. They come after all fields are set, so a handler
    // sees one consistent state.
    Q_EMIT inputs_changed();
    Q_EMIT changed();
}

}  // namespace settings
