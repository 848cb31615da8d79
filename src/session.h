#pragma once

// The session: who is signed in, and the one ApiClient through which the whole program talks to
// the service. One Session lives on the UI thread for the whole run, reachable through the
// GlobalSession global; views observe its changed() signal.
//
//   Session::init()                    at launch: builds the client, starts the restore
//   Session::global()->sign_in()       the sign-in page's button
//   Session::global()->sign_out()      the rail's and the settings' sign-out entries
//   Session::global()->api()           the shared client for every API call
//   Session::global()->queries()       the signed-in user's query cache, one for every query

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "sdk/device_auth.h"
#include "sdk/models/people.h"

class QJSEngine;
class QQmlEngine;
class QThreadPool;

namespace sdk {
class ApiClient;
class Error;
}  // namespace sdk

namespace query_cache {
class QueryClient;
}  // namespace query_cache

namespace session {

// The service origin: VURO_API_URL when it is set and valid UTF-8 (an empty value included),
// else the built-in origin; trailing "/" removed. Read on every call.
std::string api_base_url();
// Whether the address has the origin of api_base_url(): same scheme, host and port, a missing
// port counting as the scheme's default. Only such addresses may receive the bearer token.
bool is_api_origin(std::string_view address);
// The production origin, used without VURO_API_URL.
inline constexpr std::string_view builtin_origin = "https://vuro.app";

// Exactly four states; the signed-in user lives only inside SignedIn.
struct SessionState {
    struct Restoring {
        bool operator==(const Restoring&) const = default;
    };
    struct SignedOut {
        bool failed = false;  // the sign-in page shows its failure line
        bool operator==(const SignedOut&) const = default;
    };
    struct WaitingForDevice {
        std::string user_code;
        bool operator==(const WaitingForDevice&) const = default;
    };
    struct SignedIn {
        sdk::UserBrief user;
    };
    std::variant<Restoring, SignedOut, WaitingForDevice, SignedIn> value;

    template <class S>
    bool is() const { return std::holds_alternative<S>(value); }
    template <class S>
    const S* get() const { return std::get_if<S>(&value); }
};

// In QML the singleton Session (once this header is part of the app's QML module):
//   Kit.Button { busy: Session.busy; onClicked: Session.sign_in() }
//   Text { visible: Session.failed; text: I18n.texts["auth.failed"] }
class Session final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(State state READ state_kind NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString user_code READ user_code NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool signed_in READ signed_in NOTIFY changed)
    Q_PROPERTY(QString user_label READ user_label NOTIFY changed)

public:
    enum class State { Restoring, SignedOut, WaitingForDevice, SignedIn };
    Q_ENUM(State)

    // Everything the session reaches outside itself. Tests replace the clocks, the opener, the
    // reporters and the token storage; real() is what the program uses.
    struct Services {
        std::function<std::optional<std::string>()> read_token;
        std::function<void(std::string)> keep_token;
        std::function<void()> forget_token;
        // The pause between two restore attempts, on the UI thread's timer.
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
        // The clock and sleep of the device-code polling, on the network runtime.
        sdk::auth::PollTiming poll_timing;
        // Hands an address to the desktop's browser; the error text on failure.
        std::function<std::optional<std::string>(const QUrl&)> open_url;
        // The failure reports (report::report_failure in the program). Called from the UI
        // thread and, for the token revocation, from a network thread.
        std::function<void(std::string_view action, const sdk::Error& error)> report;
        std::function<void(std::string_view action, std::string_view error)> report_text;
        // Builds a client on a base URL with the program's HTTP settings (the sign-out's
        // temporary client).
        std::function<std::shared_ptr<sdk::ApiClient>(const std::string& base_url)> make_client;

        static Services real();
    };

    // The client's base URL: the origin followed by "/api/v1".
    static std::string api_base_for(std::string_view origin);

    // Builds the client on api_base_url(), creates the session in Restoring, installs it as
    // GlobalSession and starts the restore. Called once at launch, on the UI thread.
    static Session* init(Services services = Services::real());
    // The installed session, or nullptr before init().
    static Session* global();
    // The QML singleton: the installed session, owned by C++.
    static Session* create(QQmlEngine*, QJSEngine*);

    // Does not start the restore: init() does, or the caller with restore().
    Session(std::shared_ptr<sdk::ApiClient> client, std::string base_url, Services services,
            QObject* parent = nullptr);
    ~Session() override;

    // The shared client: the same for the whole run, only its token changes.
    std::shared_ptr<sdk::ApiClient> api() const { return client_; }
    // The query cache client of the signed-in user, shared by every declared query; made at each
    // sign-in and dropped at sign-out, so that nobody reads what another user cached. Empty while
    // nobody is signed in.
    std::shared_ptr<query_cache::QueryClient> queries() const { return queries_; }
    const SessionState& state() const { return state_; }
    std::optional<sdk::UserBrief> user() const;
    std::optional<std::string> user_id() const;

    // Restoring, then reads the stored token and checks it with GET /user/me.
    void restore();
    // With a token in the client (a restore that failed for another reason than 401), restores
    // again; otherwise starts the device-code sign-in. Does nothing while either one runs.
    Q_INVOKABLE void sign_in();
    // Revokes the token on the service in the background and clears the session at once.
    Q_INVOKABLE void sign_out();
    // Forgets the token everywhere; SignedOut without failure.
    void clear();
    // Blocks until the token storage work queued so far (keeps and forgets) has run.
    void wait_for_storage() const;

    State state_kind() const;
    bool failed() const;
    QString user_code() const;
    // The sign-in button cannot be pressed: a restore runs or the code waits for the browser.
    bool busy() const;
    bool signed_in() const { return state_.is<SessionState::SignedIn>(); }
    // The signed-in user's display label, empty when nobody is signed in.
    QString user_label() const;

Q_SIGNALS:
    void changed();

private:
    void set_state(SessionState state);
    // Starts a new flow (restore or sign-in): whatever ran before can no longer touch the state.
    std::uint64_t begin_flow();
    void end_flow(std::uint64_t flow);
    bool current(std::uint64_t flow) const { return flow == flow_; }

    QCoro::Task<void> restore_task(std::uint64_t flow);
    QCoro::Task<void> device_login(std::uint64_t flow);
    void apply_device_login(sdk::Result<sdk::auth::DeviceLoginOutcome> outcome);

    std::shared_ptr<sdk::ApiClient> client_;
    std::shared_ptr<query_cache::QueryClient> queries_;
    std::string base_url_;
    Services services_;
    // Token storage runs here, one operation at a time, so a keep and a later forget can never
    // swap places.
    std::unique_ptr<QThreadPool> storage_;
    SessionState state_{SessionState::Restoring{}};
    std::uint64_t flow_ = 0;          // the newest flow; older ones are superseded
    std::uint64_t running_flow_ = 0;  // the flow whose task still runs, 0 for none
    std::shared_ptr<std::atomic_bool> cancel_polling_;
};

// The app-wide global whose only content is the session. Installed once by Session::init().
struct GlobalSession {
    std::shared_ptr<Session> session;
};

}  // namespace session
