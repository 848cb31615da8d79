#pragma once

// Whether the service is being updated, and the page shown meanwhile.
//
// The state is entered by the API client's server-updating hook (an answer carrying
// "x-vuro-updating") and left only by a successful health check (GET <origin>/up). While it
// holds, the status checks again by itself after a growing wait (2 s, 4 s, … at most 60 s), so
// the page can never stay up for ever when no other prompt comes.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QNetworkAccessManager;

namespace sdk {
class ApiClient;
}
namespace session {
class Session;
}
namespace realtime {
struct RealtimeEvent;
}

namespace updating {

class ServerStatus final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("installed at launch")
    Q_PROPERTY(bool updating READ updating NOTIFY changed)

public:
    // `origin` gives the service origin on every check (session::api_base_url in the program).
    explicit ServerStatus(std::function<std::string()> origin, QObject* parent = nullptr);
    ~ServerStatus() override;

    // Creates the global status and gives `api` the hook that enters the updating state.
    static ServerStatus* install(const std::shared_ptr<sdk::ApiClient>& api);
    static ServerStatus* global();

    bool updating() const { return updating_; }
    // Enters the updating state (the hook and the deploy event); once per burst.
    void enter();
    // Starts a health check while updating; nothing otherwise.
    Q_INVOKABLE void check_back();

    // The first time the session is found signed in: joins the public channel "deploys" and
    // follows its events for the rest of the run (the channel is never left).
    void watch_deploys(session::Session* session);
    bool watching_deploys() const { return static_cast<bool>(deploys_); }
    // "DeployStarted" enters the updating state, "DeployFinished" asks whether the service is
    // back; other events and channels are not this status's business.
    void on_deploy_event(const realtime::RealtimeEvent& event);

    // The waits of the automatic re-check: first, and the cap it doubles up to.
    void set_retry_waits(std::chrono::milliseconds first, std::chrono::milliseconds cap);

Q_SIGNALS:
    void changed();
    // A health check finished (whatever its result).
    void checked();

private:
    void finish_check(bool back);
    void schedule_retry();

    std::function<std::string()> origin_;
    QMetaObject::Connection deploys_;
    QNetworkAccessManager* network_;
    QTimer retry_;
    bool updating_ = false;
    std::chrono::milliseconds first_wait_{2000};
    std::chrono::milliseconds max_wait_{60000};
    std::chrono::milliseconds wait_{2000};
};

// The updating page's view-model: asks at once whether the service is back; its button asks
// again, and so does every new realtime connection while a user is signed in.
class UpdatingPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
public:
    explicit UpdatingPage(ServerStatus* status, QObject* parent = nullptr);
    UpdatingPage(ServerStatus* status, session::Session* session, QObject* parent = nullptr);
    Q_INVOKABLE void check_now();
    bool follows_connection() const { return static_cast<bool>(connected_); }

private:
    QPointer<ServerStatus> status_;
    QMetaObject::Connection connected_;
};

}  // namespace updating
