#pragma once

// The repository page of a project's settings: which repository the project's agents work with
// and how it is connected (through the GitHub App in the browser, or an SSH remote with an access
// key the service makes). Loads at once.
//
//   auto* section = new settings::RepositorySection(api, "acme");   // GET /p/acme/repository
//   section->save_remote();     // PATCH …/repository/remote {"clone_url":"git@…", …}
//   section->generate_key();    // POST …/repository/key
//   section->disconnect();      // DELETE …/repository, then GET it again
//   RepositorySectionView.qml { section: section }
//
// Every answer, the first load's included, goes through apply(): a success replaces the state
// and rewrites the four inputs with the service's values (typed text not saved is lost); a
// failure is reported, toasted and leaves state and inputs as they were. `busy` is set by the
// three actions and cleared by the first answer applied; it blocks only the key and save
// buttons. Answers that come after the section has gone are dropped.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/load_state.h"
#include "sdk/api_client.h"
#include "sdk/models/repository.h"
#include "sdk/result.h"

class QQuickItem;

namespace settings {

namespace project_repository {

// The input's text trimmed at both ends; nothing when nothing is left.
std::optional<std::string> optional_text(const QString& text);

// The remote save's body: the address trimmed and always sent; the branch and the author's name
// and e-mail trimmed, each left out when blank.
sdk::UpdateRepositoryRemoteRequest remote_request(const QString& remote, const QString& branch,
                                                  const QString& author_name, const QString& author_email);

// The four texts of the inputs for a repository: remote address, branch, author name, author
// e-mail; "" for what is absent (also all four without a repository).
struct FormTexts {
    QString remote;
    QString branch;
    QString author_name;
    QString author_email;
    bool operator==(const FormTexts&) const = default;
};
FormTexts form_texts(const std::optional<sdk::ProjectRepository>& repository);

// Connected through the GitHub App: a full name without an SSH remote.
bool github_connected(const std::optional<sdk::ProjectRepository>& repository);

enum class Status : std::uint8_t { Empty = 0, Ready = 1, Incomplete = 2 };
// Empty without a repository; Ready when connected through GitHub or with both a remote and a
// key; Incomplete otherwise.
Status status(const std::optional<sdk::ProjectRepository>& repository);

// The summary's title: the repository's full name, else its SSH remote (a connected
// repository is never titled as if nothing were connected), else "" (the view shows "nothing
// connected").
std::string summary_title(const std::optional<sdk::ProjectRepository>& repository);

// The page of the web application where the GitHub connection is made: the origin, "/p/", the
// project as it stands (not percent-encoded) and "/development/repository".
std::string github_page(std::string_view origin, std::string_view project);

// Example texts of the empty inputs.
inline constexpr std::string_view remote_placeholder = "git@github.com:team/project.git";
inline constexpr std::string_view branch_placeholder = "main";
inline constexpr std::string_view author_name_placeholder = "Vuro";
inline constexpr std::string_view author_email_placeholder = "agents@example.com";

}  // namespace project_repository

class RepositorySection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // The inputs' texts as typed; rewritten by every successful answer.
    Q_PROPERTY(QString remote_text MEMBER remote_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString branch_text MEMBER branch_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString author_name_text MEMBER author_name_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString author_email_text MEMBER author_email_text_ NOTIFY inputs_changed)
    Q_PROPERTY(QString remote_placeholder READ remote_placeholder CONSTANT)
    Q_PROPERTY(QString branch_placeholder READ branch_placeholder CONSTANT)
    Q_PROPERTY(QString author_name_placeholder READ author_name_placeholder CONSTANT)
    Q_PROPERTY(QString author_email_placeholder READ author_email_placeholder CONSTANT)
    // Failed only while no state came: a later failure keeps the state shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The summary: its title ("" for the view's "nothing connected" text), whether the hint
    // shows, the status (a project_repository::Status) and the disconnect button.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString full_name READ full_name NOTIFY changed)
    Q_PROPERTY(bool has_repository READ has_repository NOTIFY changed)
    Q_PROPERTY(int status READ status_value NOTIFY changed)
    Q_PROPERTY(bool can_disconnect READ can_disconnect NOTIFY changed)
    // The GitHub block and whether the repository is connected through it.
    Q_PROPERTY(bool github_shown READ github_shown NOTIFY changed)
    Q_PROPERTY(bool github_connected READ github_connected NOTIFY changed)
    // The SSH block and the public key, as received ("" without a key).
    Q_PROPERTY(bool ssh_shown READ ssh_shown NOTIFY changed)
    Q_PROPERTY(QString public_key READ public_key NOTIFY changed)
    Q_PROPERTY(bool has_key READ has_key NOTIFY changed)

public:
    // Starts the load of `project` (an id or a slug, as the settings view holds it).
    RepositorySection(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);
    ~RepositorySection() override;

    // Opens web addresses in the desktop's browser unless a test replaces it.
    void set_opener(std::function<bool(const QUrl&)> open) { open_ = std::move(open); }

    const std::optional<sdk::ProjectRepositoryGetResult>& state() const { return state_; }
    project_repository::FormTexts inputs() const;
    kit::LoadState load_state() const { return load_; }
    bool busy() const { return busy_; }
    QString title() const;
    QString full_name() const;
    bool has_repository() const { return state_ && state_->repository; }
    project_repository::Status status() const;
    int status_value() const { return static_cast<int>(status()); }
    bool can_disconnect() const;
    bool github_shown() const;
    bool github_connected() const;
    bool ssh_shown() const;
    QString public_key() const;
    bool has_key() const;
    QString remote_placeholder() const;
    QString branch_placeholder() const;
    QString author_name_placeholder() const;
    QString author_email_placeholder() const;

    // "repository-disconnect": asks first (over `over`'s window); confirming disconnects.
    Q_INVOKABLE void ask_disconnect(QQuickItem* over);
    // DELETE, then GET of the state.
    void disconnect();
    // "repository-key": a new key at once, also over an existing one; nothing while busy.
    Q_INVOKABLE void generate_key();
    // "repository-remote": the inputs' body; nothing while busy or with a blank address.
    Q_INVOKABLE void save_remote();
    // "repository-copy-key": the key as received to the clipboard, with the "Copied" toast.
    Q_INVOKABLE void copy_key() const;
    // "repository-github": the web page of the GitHub connection in the browser.
    Q_INVOKABLE void open_github() const;

    // The completion of every request.
    void apply(sdk::Result<sdk::ProjectRepositoryGetResult> result);

Q_SIGNALS:
    void changed();
    void inputs_changed();

private:
    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<sdk::ProjectRepositoryGetResult> state_;
    kit::LoadState load_;
    bool busy_ = false;
    QString remote_text_;
    QString branch_text_;
    QString author_name_text_;
    QString author_email_text_;
    std::function<bool(const QUrl&)> open_;
};

}  // namespace settings
