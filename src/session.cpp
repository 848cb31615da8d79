/*
 * Holds the program's sign-in state and moves it between restoring, waiting for a device login,
 * signed in and signed out. Token storage work runs in order on a pool of one thread and requests
 * run on the network runtime, while two coroutines wait for the results. Each restore or login
 * takes a number from begin_flow, and after every wait its coroutine checks that the session is
 * alive and the number still current, so an overtaken flow changes nothing. State changes pass
 * through set_state, which also ties the query cache to being signed in.
 */
#include "session.h"

#include <array>
#include <cstdlib>

#include <QDesktopServices>
#include <QJSEngine>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTimer>

#include "bridge.h"
#include "view_failure.h"
#include "kit/globals.h"
#include "query_cache/client.h"
#include "report.h"
#include "sdk/api_client.h"
#include "sdk/http.h"
#include "sdk/api/settings.h"
#include "sdk/api/user.h"
#include "sdk/models/account.h"
#include "token_store.h"

namespace session {
namespace {

using sdk::ApiClient;
using sdk::Error;
using sdk::Result;

// The pauses between the attempts of a restore: five attempts, thirty seconds in all.
constexpr std::array<std::chrono::seconds, 4> restore_delays{std::chrono::seconds(2), std::chrono::seconds(4),
                                                             std::chrono::seconds(8), std::chrono::seconds(16)};

// Removes all slashes at the end, so that appending a path gives a single one. A text of slashes
// alone becomes empty.
std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// A 401 means the server refused the token itself. A restore then forgets the token, while any
// other error keeps it for another try.
bool is_unauthorized(const Error& error) { return error.status() == std::uint16_t(401); }

// Runs on the network runtime with a client of its own that holds the token being signed out:
// lists the account's tokens and revokes the first one marked current.
QCoro::Task<void> revoke_token(std::shared_ptr<ApiClient> client,
                               std::function<void(std::string_view, const Error&)> report) {
    auto listing = sdk::settings::list_tokens(client);
    auto tokens = co_await std::move(listing);
    if (!tokens) {
        // A refused token is already void, so there is nothing left to revoke or to report.
        if (!is_unauthorized(tokens.error())) report("revoke the token", tokens.error());
        co_return;
    }
    for (const auto& token : *tokens) {
        if (!token.is_current) continue;
        auto revoking = sdk::settings::revoke_token(client, token.id);
        auto revoked = co_await std::move(revoking);
        if (!revoked && !is_unauthorized(revoked.error())) report("revoke the token", revoked.error());
        co_return;
    }
}

// Only web addresses go to the browser: anything else handed to the desktop could start a
// program chosen by whoever wrote the address.
bool is_web_address(const QUrl& url) {
    const QString scheme = url.scheme();
    // QUrl stores schemes in lower case, so the plain comparison also accepts an address written
    // with HTTPS.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

int default_port(const QString& scheme) {
    if (scheme == u"http" || scheme == u"ws") return 80;
    if (scheme == u"https" || scheme == u"wss") return 443;
    if (scheme == u"ftp") return 21;
    return -1;  // no scheme-host-port origin
}

struct Origin {
    QString scheme;
    QString host;
    int port = -1;
    bool operator==(const Origin&) const = default;
};

// Reduces an address to the parts that make its origin; path and query play no role. An https
// address without a port and one with port 443 both give 443 and compare equal.
std::optional<Origin> origin_of(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const int fallback = default_port(scheme);
    if (fallback < 0 || url.host().isEmpty()) return std::nullopt;
    return Origin{scheme, url.host().toLower(), url.port(fallback)};
}

}  // namespace

std::string api_base_url() {
    if (const char* value = std::getenv("VURO_API_URL")) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works lazily: the conversion to QString does the decoding, and hasError
        // below depends on it. The text itself is not used further, as the original bytes are
        // returned.
        const QString text = decoder.decode(QByteArrayView(value));
        if (!decoder.hasError()) return without_trailing_slashes(value);
    }
    return without_trailing_slashes(std::string(builtin_origin));
}

bool is_api_origin(std::string_view address) {
    const auto theirs = origin_of(address);
    if (!theirs) return false;
    const auto ours = origin_of(api_base_url());
    // An address without an origin matches nothing, so two unusable addresses do not count as
    // equal.
    return ours && *theirs == *ours;
}

std::string Session::api_base_for(std::string_view origin) {
    return without_trailing_slashes(std::string(origin) + "/api/v1");
}

// Storage, pauses, the browser, reports and the making of clients go through these functions, so
// init can be given another set.
Session::Services Session::Services::real() {
    Services services;
    services.read_token = [] { return session::read_token(); };
    services.keep_token = [](std::string token) { session::keep_token(token); };
    services.forget_token = [] { session::forget_token(); };
    services.wait = [](std::chrono::milliseconds pause) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(pause);
    };
    services.poll_timing = sdk::auth::PollTiming::real();
    services.open_url = [](const QUrl& url) -> std::optional<std::string> {
        // A returned text is the failure and nullopt the success, which means no more than that
        // the desktop accepted the request.
        if (QDesktopServices::openUrl(url)) return std::nullopt;
        return "no handler of the desktop opened the address";
    };
    services.report = [](std::string_view action, const Error& error) {
        view_failure::handle(error, {.report = view_failure::Report::failure(std::string(action))});
    };
    services.report_text = [](std::string_view action, std::string_view error) {
        report::report_failure(action, error);
    };
    services.make_client = [](const std::string& base_url) {
        return ApiClient::create(base_url);
    };
    return services;
}

Session* Session::init(Services services) {
    const std::string base = api_base_for(api_base_url());
    // Made in a statement of its own, because the next one moves `services` away.
    auto client = services.make_client(base);
    auto session = std::make_shared<Session>(std::move(client), base, std::move(services));
    // Registered before the restore starts, so that code reacting to its first state change
    // already finds the session through global().
    kit::Globals::instance().set<GlobalSession>(std::make_shared<GlobalSession>(GlobalSession{session}));
    session->restore();
    return session.get();
}

Session* Session::global() {
    const auto* global = kit::Globals::instance().get<GlobalSession>();
    return global ? global->session.get() : nullptr;
}

Session* Session::create(QQmlEngine*, QJSEngine*) {
    Session* session = global();
    // The shared pointer in Globals owns the session; without this the QML engine would take it
    // for its own and delete it.
    if (session != nullptr) QJSEngine::setObjectOwnership(session, QJSEngine::CppOwnership);
    return session;
}

Session::Session(std::shared_ptr<ApiClient> client, std::string base_url, Services services,
                 QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      base_url_(std::move(base_url)),
      services_(std::move(services)),
      storage_(std::make_unique<QThreadPool>()),
      cancel_polling_(std::make_shared<std::atomic_bool>(false)) {
    // One thread makes the jobs run one at a time in the order they were queued. A sign-out
    // followed by a sign-in thus forgets the old token before it keeps the new one, never the
    // reverse.
    storage_->setMaxThreadCount(1);
}

void Session::wait_for_storage() const { storage_->waitForDone(); }

Session::~Session() {
    // The polling request shares this flag from another thread and can outlive the session.
    cancel_polling_->store(true);
    // Storage work already queued (a keep after a sign-in) still runs to its end.
    storage_->waitForDone();
}

std::optional<sdk::UserBrief> Session::user() const {
    if (const auto* in = state_.get<SessionState::SignedIn>()) return in->user;
    return std::nullopt;
}

std::optional<std::string> Session::user_id() const {
    if (const auto* in = state_.get<SessionState::SignedIn>()) return in->user.id;
    return std::nullopt;
}

// Relies on State listing its values in the same order as the variant's alternatives; a new state
// has to be added at the same place in both.
Session::State Session::state_kind() const { return State(state_.value.index()); }

bool Session::failed() const {
    const auto* out = state_.get<SessionState::SignedOut>();
    return out != nullptr && out->failed;
}

QString Session::user_code() const {
    const auto* waiting = state_.get<SessionState::WaitingForDevice>();
    return waiting ? QString::fromStdString(waiting->user_code) : QString();
}

QString Session::user_label() const {
    const auto* in = state_.get<SessionState::SignedIn>();
    return in ? QString::fromStdString(in->user.display_label()) : QString();
}

bool Session::busy() const {
    return state_.is<SessionState::Restoring>() || state_.is<SessionState::WaitingForDevice>();
}

void Session::set_state(SessionState state) {
    // Read before the assignment, because the cache is made on the step into signed in. A change
    // from one signed-in state to another keeps it.
    const bool was_signed_in = signed_in();
    state_ = std::move(state);
    if (!signed_in()) queries_.reset();
    else if (!was_signed_in) queries_ = query_cache::QueryClient::new_for_ui();
    // Comes after the cache is settled, so a listener that reads queries_ through the session gets
    // the one that fits the new state.
    Q_EMIT changed();
}

std::uint64_t Session::begin_flow() {
    // A sign-in that is still polling stops before its next request.
    cancel_polling_->store(true);
    // A new flag instead of a reset one: the older polling still holds the old flag, which has to
    // stay true.
    cancel_polling_ = std::make_shared<std::atomic_bool>(false);
    // flow_ names the newest flow and grows with each; running_flow_ is nonzero while that flow is
    // under way, which is what sign_in tests.
    running_flow_ = ++flow_;
    return flow_;
}

void Session::end_flow(std::uint64_t flow) {
    // A flow that was overtaken must not mark the newer one as finished.
    if (running_flow_ == flow) running_flow_ = 0;
}

void Session::restore() {
    const auto flow = begin_flow();
    set_state(SessionState{SessionState::Restoring{}});
    restore_task(flow);
}

void Session::sign_in() {
    if (running_flow_ != 0) return;  // a restore or a sign-in is already under way
    // A restore that ended in an error other than 401 leaves its token in the client, so that
    // token is tried again before a new login is asked for.
    if (client_->token()) {
        restore();
        return;
    }
    // The state stays as it is (the failure line too) until the device code arrives.
    device_login(begin_flow());
}

void Session::sign_out() {
    if (auto token = client_->token()) {
        // The revocation gets a separate client, since clear() takes the token out of the shared
        // one while the request may still be running. The detached task holds no pointer to the
        // session and can outlive it.
        auto temporary = services_.make_client(base_url_);
        temporary->set_token(std::move(*token));
        bridge::spawn_detached([client = std::move(temporary), report = services_.report] {
            return revoke_token(client, report);
        });
    }
    clear();
}

void Session::clear() {
    // Takes a new number just to make running flows stale and stop the polling; the zero that
    // follows says that no flow has taken their place.
    begin_flow();
    running_flow_ = 0;
    storage_->start([forget = services_.forget_token] { forget(); });
    client_->set_token(std::nullopt);
    set_state(SessionState{SessionState::SignedOut{false}});
}

QCoro::Task<void> Session::restore_task(std::uint64_t flow) {
    // The session can be destroyed during any wait. The client and the functions are copied for
    // use across the waits, and members are touched through `self` after the check.
    QPointer<Session> self(this);
    auto client = client_;
    auto wait = services_.wait;
    auto report = services_.report;

    auto reading = QtConcurrent::run(storage_.get(), services_.read_token);
    auto token = co_await reading;
    if (!bridge::alive(self) || !self->current(flow)) co_return;
    if (!token) {
        self->end_flow(flow);
        // Having no stored token is the ordinary first start, so the state is not marked as
        // failed.
        self->set_state(SessionState{SessionState::SignedOut{false}});
        co_return;
    }
    // Installed before the check, so that the check carries it.
    client->set_token(*token);

    std::optional<Result<sdk::UserBrief>> result;
    for (std::size_t attempt = 0;; ++attempt) {
        auto check = bridge::spawn_network(&sdk::user::me, client);
        result.emplace(co_await std::move(check));
        if (!bridge::alive(self) || !self->current(flow)) co_return;
        // Attempts 0 to 3 are followed by pauses of 2, 4, 8 and 16 seconds. Attempt 4 equals the
        // array's size and leaves the loop before it could index past the end.
        if (*result || is_unauthorized(result->error()) || attempt == restore_delays.size()) break;
        auto pause = wait(restore_delays[attempt]);
        co_await std::move(pause);
        if (!bridge::alive(self) || !self->current(flow)) co_return;
    }

    // Ended before the state changes, so a listener of changed can start a sign-in at once.
    self->end_flow(flow);
    if (*result) {
        self->set_state(SessionState{SessionState::SignedIn{std::move(**result)}});
    } else if (is_unauthorized(result->error())) {
        self->clear();
    } else {
        // The token stays in the client and in storage: the sign-in button restores again.
        report("restore the session", result->error());
        self->set_state(SessionState{SessionState::SignedOut{true}});
    }
}

QCoro::Task<void> Session::device_login(std::uint64_t flow) {
    QPointer<Session> self(this);
    auto client = client_;
    auto services = services_;
    auto timing = services.poll_timing;
    // Taken before the first wait, while cancel_polling_ is still this flow's flag; a later
    // begin_flow puts another in its place.
    timing.cancelled = cancel_polling_;

    auto requesting = bridge::spawn_network(
        [client] { return sdk::auth::request_device_code(client, std::string(sdk::auth::client_name)); });
    auto code = co_await std::move(requesting);
    if (!bridge::alive(self) || !self->current(flow)) co_return;
    if (!code) {
        self->end_flow(flow);
        services.report("start the device login", code.error());
        self->set_state(SessionState{SessionState::SignedOut{true}});
        co_return;
    }

    const QUrl page(QString::fromStdString(code->verification_uri_complete), QUrl::StrictMode);
    // A browser that cannot be opened does not end the login: the failure is reported, and the
    // code is still shown and polled for.
    if (!is_web_address(page)) {
        services.report_text("open the browser", "the approval page is not an http or https address");
    } else if (auto failure = services.open_url(page)) {
        services.report_text("open the browser", *failure);
    }
    // Copies the user code out first, as the polling below takes `code` over by move.
    self->set_state(SessionState{SessionState::WaitingForDevice{code->user_code}});

    auto polling = bridge::spawn_network([client, code = std::move(*code), timing = std::move(timing)] {
        return sdk::auth::poll_device_token(client, code, timing);
    });
    auto outcome = co_await std::move(polling);
    // A grant that arrives after a sign-out or a newer flow is dropped here, before its token is
    // kept or used.
    if (!bridge::alive(self) || !self->current(flow)) co_return;
    self->end_flow(flow);
    self->apply_device_login(std::move(outcome));
}

void Session::apply_device_login(Result<sdk::auth::DeviceLoginOutcome> outcome) {
    if (!outcome) {
        services_.report("wait for the device login", outcome.error());
        set_state(SessionState{SessionState::SignedOut{true}});
        return;
    }
    auto* granted = std::get_if<sdk::auth::DeviceLoginOutcome::Granted>(&outcome->value);
    if (granted == nullptr) {  // refused or expired: the page's failure line says enough
        set_state(SessionState{SessionState::SignedOut{true}});
        return;
    }
    // The job has its own copy of the token and of the function, so it needs nothing from the
    // session when it runs.
    storage_->start([keep = services_.keep_token, token = granted->access_token] { keep(token); });
    // Set before the state, so that whoever reacts to the sign-in can already send requests with
    // the token.
    client_->set_token(granted->access_token);
    set_state(SessionState{SessionState::SignedIn{std::move(granted->user)}});
}

}  // namespace session
