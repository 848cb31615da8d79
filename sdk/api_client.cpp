#include "sdk/api_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <utility>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "sdk/stop.h"
#include "sdk/version.h"

namespace sdk {

namespace {

// One per thread: a QNetworkAccessManager serves only the thread it lives on. The program's
// network threads never end; a QThread that does end (a test's) takes its manager with it, as
// its last deferred deletions run after `finished`.
QNetworkAccessManager& thread_manager() {
    thread_local QNetworkAccessManager* manager = nullptr;
    if (manager == nullptr) {
        manager = new QNetworkAccessManager();
        QThread* thread = QThread::currentThread();
        if (thread != nullptr && !thread->isFinished()) {
            QObject::connect(thread, &QThread::finished, manager, [] { std::exchange(manager, nullptr)->deleteLater(); });
        }
    }
    return *manager;
}

// A header value that would break the request's framing cannot be sent.
bool sendable_header_value(std::string_view value) {
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

bool worth_retrying(const Error& error) {
    if (error.is_connection()) return true;
    const auto status = error.status();
    return status && (*status == 429 || *status == 502 || *status == 503 || *status == 504);
}

// Errors Qt derives from the HTTP status of a complete answer (as opposed to transport errors).
bool is_status_error(QNetworkReply::NetworkError error, int status) {
    const int code = static_cast<int>(error);
    return (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499) ||
           (error == QNetworkReply::ProxyAuthenticationRequiredError && status == 407);
}

bool usable_address(const QUrl& address) {
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"));
}

constexpr int max_redirects = 10;
constexpr const char* abandoned_text = "the request was abandoned";

// Where a redirect answer points, when it is one that is followed and its Location is usable.
std::optional<QUrl> redirect_target(const QNetworkReply& reply, const QUrl& from, int status) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
        return std::nullopt;
    }
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty()) return std::nullopt;
    const QUrl target = from.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    if (!usable_address(target)) return std::nullopt;
    return target;
}

// The body of one request. Qt resets the body to send a request again by itself when the
// connection closes before any answer byte; once the request went out the body refuses, so
// a request with a body goes out once per attempt.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }
    void mark_sent() { sent_ = true; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    bool reset() override { return !sent_ && QIODevice::reset(); }
    bool seek(qint64 position) override { return (!sent_ || position == pos()) && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 count = std::min(max, bytes_.size() - pos());
        if (count <= 0) return count == 0 ? 0 : -1;
        std::memcpy(data, bytes_.constData() + pos(), static_cast<std::size_t>(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray bytes_;
    bool sent_ = false;
};

// Starts the request; its body, when it has one, is a OneShotBody owned by the reply.
QNetworkReply* start_request(QNetworkAccessManager& manager, QNetworkRequest& request,
                             const std::string& method, const std::optional<std::string>& body) {
    const QByteArray verb = QByteArray::fromStdString(method);
    if (!body && verb == "GET") return manager.get(request);
    if (!body && verb == "HEAD") return manager.head(request);
    if (!body) {
        // Without an upload device Qt reports the request as sent (which ends the connect
        // limit); the empty body of a POST, PUT or PATCH is still announced.
        if (verb == "POST" || verb == "PUT" || verb == "PATCH") request.setRawHeader("Content-Length", "0");
        return manager.sendCustomRequest(request, verb);
    }
    auto* device = new OneShotBody(QByteArray::fromStdString(*body), nullptr);
    QNetworkReply* reply = manager.sendCustomRequest(request, verb, device);
    device->setParent(reply);
    QObject::connect(reply, &QNetworkReply::requestSent, device, &OneShotBody::mark_sent);
    return reply;
}

// Runs on_stop on the constructing thread, through its event loop, once the stop is requested
// (at once when it already is), unless this object is gone by then.
class OnStop {
public:
    OnStop(std::stop_token stop, std::function<void()> on_stop)
        : on_stop_(std::move(on_stop)), callback_(std::move(stop), Post{this}) {}
    OnStop(const OnStop&) = delete;
    OnStop& operator=(const OnStop&) = delete;

private:
    // Runs on the thread that requests the stop; the posted call is dropped with context_.
    struct Post {
        OnStop* self;
        void operator()() const {
            QMetaObject::invokeMethod(&self->context_, [s = self] { s->on_stop_(); },
                                      Qt::QueuedConnection);
        }
    };
    QObject context_;
    std::function<void()> on_stop_;
    std::stop_callback<Post> callback_;  // last: unregistered first
};

// Waits `wait` or longer (a coarse timer may fire up to 5 % early), or until the stop.
QCoro::Task<> wait_at_least(std::chrono::milliseconds wait, std::stop_token stop) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    const OnStop on_stop(stop, [&timer] { timer.start(0); });
    const auto until = std::chrono::steady_clock::now() + wait;
    for (auto now = std::chrono::steady_clock::now(); now < until && !stop.stop_requested();
         now = std::chrono::steady_clock::now()) {
        timer.start(std::chrono::ceil<std::chrono::milliseconds>(until - now));
        co_await qCoro(&timer, &QTimer::timeout);
    }
}

struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

std::string seconds_text(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

}  // namespace

std::shared_ptr<ApiClient> ApiClient::create(std::string base_url) {
    return std::make_shared<ApiClient>(std::move(base_url), Timing{});
}

std::shared_ptr<ApiClient> ApiClient::create(std::string base_url, Timing timing) {
    return std::make_shared<ApiClient>(std::move(base_url), std::move(timing));
}

namespace {
std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}
}  // namespace

ApiClient::ApiClient(std::string base_url, Timing timing)
    : base_url_(without_trailing_slashes(std::move(base_url))), timing_(std::move(timing)) {}

std::optional<std::string> ApiClient::token() const {
    std::shared_lock lock(token_lock_);
    return token_;
}

void ApiClient::set_token(std::optional<std::string> token) {
    std::unique_lock lock(token_lock_);
    token_.swap(token);
    // The old token is released here, after the swap (still under the lock, never logged).
}

std::optional<std::string> ApiClient::socket_id() const {
    std::shared_lock lock(socket_id_lock_);
    return socket_id_;
}

void ApiClient::set_socket_id(std::optional<std::string> socket_id) {
    std::unique_lock lock(socket_id_lock_);
    socket_id_.swap(socket_id);
}

void ApiClient::set_server_updating_hook(std::function<void()> hook) {
    std::shared_ptr<const std::function<void()>> shared;
    if (hook) shared = std::make_shared<const std::function<void()>>(std::move(hook));
    std::unique_lock lock(server_updating_hook_lock_);
    server_updating_hook_.swap(shared);
}

void ApiClient::notify_updating() const {
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::shared_lock lock(server_updating_hook_lock_);
        hook = server_updating_hook_;
    }
    if (hook) (*hook)();
}

std::string ApiClient::url_for(const std::string& path, const QueryList& query) const {
    std::string url = base_url_;
    url += http::append_query(path, query);
    return url;
}

// Beyond the header's summary: a send Qt repeats by itself counts against the 3 sends; redirects
// (301, 302, 303, 307, 308 with a usable Location) are followed within the attempt, up to 10,
// never to another origin while a token is set; the request stops (Error::Connection) once the
// stop token of the network task that started it is stopped (see sdk/stop.h).
QCoro::Task<Result<JsonDocument>> ApiClient::send(std::string method, std::string path,
                                                  QueryList query, std::optional<Json> body) {
    // Keeps the client alive for the whole call when it is shared (it always is in the program).
    const std::shared_ptr<ApiClient> keep_alive = weak_from_this().lock();
    // Taken before the first suspension: the network task this request belongs to.
    const std::stop_token stop = current_stop_token();
    const std::string url = url_for(path, query);
    std::optional<std::string> payload;
    if (body) payload = body->dump(-1, ' ', false, Json::error_handler_t::replace);
    const bool may_retry = method == "GET" || method == "HEAD";

    // Qt sends a request once more by itself when a fresh or kept-alive connection closes
    // before any answer byte; those sends count against the attempts.
    int extra_sends = 0;
    for (int attempt_number = 1;; ++attempt_number) {
        Result<JsonDocument> result = co_await attempt(method, url, payload, stop, extra_sends);
        if (result.has_value() || !may_retry || attempt_number + extra_sends >= max_attempts ||
            !worth_retrying(result.error()) || stop.stop_requested()) {
            co_return std::move(result);
        }
        const auto wait = timing_.first_retry_wait * (1 << (attempt_number - 1));
        if (timing_.sleep) {
            co_await timing_.sleep(wait);
        } else {
            co_await wait_at_least(wait, stop);
        }
        if (stop.stop_requested()) co_return Error::connection(abandoned_text);
    }
}

QCoro::Task<Result<JsonDocument>> ApiClient::attempt(std::string method, std::string url,
                                                     std::optional<std::string> body,
                                                     const std::stop_token& stop, int& extra_sends) {
    QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode);
    if (!usable_address(address)) {
        co_return Error::connection("builder error: the URL " + url + " cannot be used");
    }
    if (stop.stop_requested()) co_return Error::connection(abandoned_text);

    const std::optional<std::string> token = this->token();
    if (token && !sendable_header_value(*token)) {
        co_return Error::connection("builder error: the token is not a valid header value");
    }
    const std::optional<std::string> socket = socket_id();
    if (socket && !sendable_header_value(*socket)) {
        co_return Error::connection("builder error: the socket id is not a valid header value");
    }
    const QUrl origin = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);

    // Receiver of every connection below: they end with this frame.
    QObject scope;
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    QNetworkReply* current = nullptr;  // the reply of the request in flight
    int sends = 0;                     // of the request in flight
    bool connect_expired = false;
    bool overall_expired = false;
    bool abandoned = false;
    bool hook_called = false;
    // Queued: abort() finishes the reply at once, which resumes and ends this coroutine; that
    // must not happen inside the signal that asked for it.
    const auto abort_later = [&] {
        QMetaObject::invokeMethod(&scope, [&current] {
            if (current != nullptr) current->abort();
        }, Qt::QueuedConnection);
    };
    QTimer connect_timer;
    QTimer overall_timer;
    connect_timer.setSingleShot(true);
    overall_timer.setSingleShot(true);
    QObject::connect(&connect_timer, &QTimer::timeout, &scope, [&] {
        connect_expired = true;
        abort_later();
    });
    QObject::connect(&overall_timer, &QTimer::timeout, &scope, [&] {
        overall_expired = true;
        abort_later();
    });
    const OnStop on_stop(stop, [&] {
        abandoned = true;
        abort_later();
    });
    overall_timer.start(timing_.overall_timeout);

    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(address);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("User-Agent", QByteArray(user_agent.data(), qsizetype(user_agent.size())));
        // The API authenticates by token only; cookies are neither stored nor sent.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Redirects are followed below, so that a redirect status Qt cannot follow (no Location)
        // is still an answer with its body.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        if (token) request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + *token));
        if (socket) request.setRawHeader("X-Socket-ID", QByteArray::fromStdString(*socket));
        if (body) request.setRawHeader("Content-Type", "application/json");

        reply.reset(start_request(thread_manager(), request, method, body));
        current = reply.get();
        sends = 0;
        const auto connected = [&connect_timer] { connect_timer.stop(); };
        QObject::connect(current, &QNetworkReply::requestSent, &scope, [&, connected] {
            ++sends;
            connected();
        });
        QObject::connect(current, &QNetworkReply::encrypted, &scope, connected);
        QObject::connect(current, &QNetworkReply::uploadProgress, &scope, connected);
        QObject::connect(current, &QNetworkReply::downloadProgress, &scope, connected);
        const auto check_updating = [&] {
            if (hook_called || !current->hasRawHeader("x-vuro-updating")) return;
            hook_called = true;
            notify_updating();
        };
        QObject::connect(current, &QNetworkReply::metaDataChanged, &scope, [&, connected, check_updating] {
            connected();
            check_updating();
        });
        connect_timer.start(timing_.connect_timeout);

        if (!current->isFinished()) co_await qCoro(current, &QNetworkReply::finished);
        connect_timer.stop();
        extra_sends += std::max(0, sends - 1);

        if (abandoned) co_return Error::connection(abandoned_text);
        if (connect_expired) {
            co_return Error::connection("connect timed out after " +
                                        seconds_text(timing_.connect_timeout));
        }
        if (overall_expired) {
            co_return Error::connection("request timed out after " +
                                        seconds_text(timing_.overall_timeout));
        }
        const QVariant status_value = current->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status_value.isValid()) {
            co_return Error::connection(current->errorString().toStdString());
        }
        // The answer's headers came: the hook runs whatever happens to the body.
        check_updating();
        const int status = status_value.toInt();
        const QNetworkReply::NetworkError failure = current->error();
        if (failure != QNetworkReply::NoError && !is_status_error(failure, status)) {
            co_return Error::connection("error reading the body: " + current->errorString().toStdString());
        }

        if (const std::optional<QUrl> target = redirect_target(*current, address, status)) {
            if (redirects == max_redirects) co_return Error::connection("too many redirects");
            // The token never leaves the API's origin.
            if (token &&
                target->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) != origin) {
                co_return Error::connection("a redirect to another origin was not followed");
            }
            if (address.scheme() == QLatin1String("https") && target->scheme() == QLatin1String("http")) {
                co_return Error::connection("a redirect from https to http was not followed");
            }
            if (status == 303 ? method != "HEAD" : (status <= 302 && method == "POST")) {
                method = "GET";
                body.reset();
            }
            address = *target;
            continue;
        }

        const QByteArray bytes = current->readAll();
        JsonDocument document = JsonDocument::parse(std::string_view(bytes.constData(), bytes.size()));
        if (status >= 200 && status <= 299) co_return std::move(document);
        co_return Error::api(static_cast<std::uint16_t>(status), document.to_json());
    }
}

}  // namespace sdk
