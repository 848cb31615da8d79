#pragma once

// The page of an invitation link: reads the invitation behind the token and lets the user join
// its project, open it when already a member, or leave. It finishes with the joined (or opened)
// project's slug, or without one; the shell then opens that board or the dashboard.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sdk/api_client.h"
#include "sdk/models/invites.h"
#include "kit/load_state.h"
#include "shell/page.h"

namespace shell {

class InvitePage final : public Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString project_name READ project_name NOTIFY changed)
    Q_PROPERTY(QString project_color READ project_color NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString byline READ byline NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool joining READ joining NOTIFY changed)

public:
    // The invitation's status as the service words it; Other for a value the client does not
    // know, and before an answer.
    enum class Status { Valid, Expired, Used, WrongRecipient, AlreadyMember, Invalid, Other };
    Q_ENUM(Status)

    InvitePage(std::string token, std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    // GET /invites/{token}; a load started again drops the answer of the one before.
    Q_INVOKABLE void load();
    // POST /invites/{token}/accept, once at a time.
    Q_INVOKABLE void join();
    Q_INVOKABLE void decline() { Q_EMIT finished(std::nullopt); }
    Q_INVOKABLE void open_board();

    kit::LoadState load_state() const { return load_; }
    const std::optional<sdk::InvitesGetResult>& result() const { return result_; }
    bool joining() const { return joining_; }

    // Once loaded: whether the invitation shows as its card (it names a project and is not
    // invalid); otherwise the page says it is unavailable.
    bool available() const;
    Status status() const;
    QString project_name() const;
    QString project_color() const;
    QString description() const;
    // "Invited by Ada · 3 members", or the count alone.
    QString byline() const;
    QString notice() const;

Q_SIGNALS:
    void changed();
    void finished(const std::optional<std::string>& slug);

private:
    std::string token_;
    std::shared_ptr<sdk::ApiClient> api_;
    kit::LoadState load_ = kit::LoadState::started();
    std::uint64_t load_generation_ = 0;  // counts the loads started; only the newest applies
    std::optional<sdk::InvitesGetResult> result_;
    bool joining_ = false;
};

}  // namespace shell
