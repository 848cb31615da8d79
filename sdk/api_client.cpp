#include "sdk/api_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <mutex>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "sdk/version.h"

namespace sdk {

namespace {

// One per thread: a QNetworkAccessManager serves only the thread it lives on. The network
// threads never end, so neither do their managers.
QNetworkAccessManager& thread_manager() {
    thread_local QNetworkAccessManager* manager = nullptr;
    if (manager == nullptr) manager = new QNetworkAccessManager();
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

// Errors Qt derives from an HTTP status of a complete answer (as opposed to transport errors).
bool is_status_error(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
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

QCoro::Task<Result<JsonDocument>> ApiClient::send(std::string method, std::string path,
                                                  QueryList query, std::optional<Json> body) {
    // Keeps the client alive for the whole call when it is shared (it always is in the program).
    const std::shared_ptr<ApiClient> keep_alive = weak_from_this().lock();
    const std::string url = url_for(path, query);
    std::optional<std::string> payload;
    if (body) payload = body->dump(-1, ' ', false, Json::error_handler_t::replace);
    const bool may_retry = method == "GET" || method == "HEAD";

    for (int attempt_number = 1;; ++attempt_number) {
        Result<JsonDocument> result = co_await attempt(method, url, payload);
        if (result.has_value() || !may_retry || attempt_number >= max_attempts ||
            !worth_retrying(result.error())) {
            co_return std::move(result);
        }
        const auto wait = timing_.first_retry_wait * (1 << (attempt_number - 1));
        if (timing_.sleep) {
            co_await timing_.sleep(wait);
        } else {
            co_await QCoro::sleepFor(wait);
        }
    }
}

QCoro::Task<Result<JsonDocument>> ApiClient::attempt(const std::string& method,
                                                     const std::string& url,
                                                     const std::optional<std::string>& body) {
    const QUrl address = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode);
    if (!address.isValid() || address.host().isEmpty() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        co_return Error::connection("builder error: the URL " + url + " cannot be used");
    }

    QNetworkRequest request(address);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", QByteArray(user_agent.data(), qsizetype(user_agent.size())));
    // The API authenticates by token only; cookies are neither stored nor sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (const std::optional<std::string> token = this->token()) {
        if (!sendable_header_value(*token)) {
            co_return Error::connection("builder error: the token is not a valid header value");
        }
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + *token));
        // Qt hands the request's headers on to a redirect target: the token must not leave
        // the API's origin that way.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
    }
    if (const std::optional<std::string> socket = socket_id()) {
        if (!sendable_header_value(*socket)) {
            co_return Error::connection("builder error: the socket id is not a valid header value");
        }
        request.setRawHeader("X-Socket-ID", QByteArray::fromStdString(*socket));
    }
    if (body) request.setRawHeader("Content-Type", "application/json");

    QNetworkAccessManager& manager = thread_manager();
    const QByteArray verb = QByteArray::fromStdString(method);
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (body) {
        reply.reset(manager.sendCustomRequest(request, verb, QByteArray::fromStdString(*body)));
    } else if (verb == "GET") {
        reply.reset(manager.get(request));
    } else if (verb == "HEAD") {
        reply.reset(manager.head(request));
    } else {
        // Without an upload device Qt reports the request as sent (which ends the connect
        // limit); the empty body of a POST, PUT or PATCH is still announced.
        if (verb == "POST" || verb == "PUT" || verb == "PATCH") {
            request.setRawHeader("Content-Length", "0");
        }
        reply.reset(manager.sendCustomRequest(request, verb));
    }
    QNetworkReply* const answer = reply.get();

    // Receiver of every connection below: they end with this frame.
    QObject scope;
    bool connect_expired = false;
    bool overall_expired = false;
    bool hook_called = false;
    QTimer connect_timer;
    QTimer overall_timer;
    connect_timer.setSingleShot(true);
    overall_timer.setSingleShot(true);
    // Queued: abort() finishes the reply at once, which resumes and ends this coroutine; that
    // must not happen inside the timer's own signal.
    QObject::connect(&connect_timer, &QTimer::timeout, &scope, [&, answer] {
        connect_expired = true;
        QMetaObject::invokeMethod(answer, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(&overall_timer, &QTimer::timeout, &scope, [&, answer] {
        overall_expired = true;
        QMetaObject::invokeMethod(answer, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const auto connected = [&connect_timer] { connect_timer.stop(); };
    QObject::connect(answer, &QNetworkReply::requestSent, &scope, connected);
    QObject::connect(answer, &QNetworkReply::encrypted, &scope, connected);
    QObject::connect(answer, &QNetworkReply::uploadProgress, &scope, connected);
    QObject::connect(answer, &QNetworkReply::downloadProgress, &scope, connected);
    const auto check_updating = [&, answer] {
        if (hook_called || !answer->hasRawHeader("x-vuro-updating")) return;
        hook_called = true;
        notify_updating();
    };
    QObject::connect(answer, &QNetworkReply::metaDataChanged, &scope, [&, check_updating] {
        connected();
        check_updating();
    });
    connect_timer.start(timing_.connect_timeout);
    overall_timer.start(timing_.overall_timeout);

    if (!answer->isFinished()) co_await qCoro(answer, &QNetworkReply::finished);
    connect_timer.stop();
    overall_timer.stop();

    if (connect_expired) {
        co_return Error::connection("connect timed out after " +
                                    seconds_text(timing_.connect_timeout));
    }
    if (overall_expired) {
        co_return Error::connection("request timed out after " +
                                    seconds_text(timing_.overall_timeout));
    }
    const QVariant status_value = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status_value.isValid()) {
        co_return Error::connection(answer->errorString().toStdString());
    }
    // The answer's headers came: the hook runs whatever happens to the body.
    check_updating();
    const QNetworkReply::NetworkError failure = answer->error();
    if (failure == QNetworkReply::InsecureRedirectError) {
        co_return Error::connection("a redirect to another origin was not followed");
    }
    if (failure != QNetworkReply::NoError && !is_status_error(failure)) {
        co_return Error::connection("error reading the body: " + answer->errorString().toStdString());
    }

    const int status = status_value.toInt();
    const QByteArray bytes = answer->readAll();
    JsonDocument document = JsonDocument::parse(std::string_view(bytes.constData(), bytes.size()));
    if (status >= 200 && status <= 299) co_return std::move(document);
    co_return Error::api(static_cast<std::uint16_t>(status), document.to_json());
}

}  // namespace sdk
