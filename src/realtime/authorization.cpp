/*
 * Signs channels by posting the socket id and channel name as JSON and handing back the parsed
 * reply. channel_authorizer wraps the settings in a callable that starts one authorize_channel
 * coroutine per call. That coroutine waits for the reply or for an alarm on the given clock, then
 * sorts the outcome: no answer in time, no HTTP status, an error status, a broken body, or text
 * that isn't JSON. Each of these goes through one helper that reports it and tells the caller
 * whether to retry.
 */
#include "realtime/authorization.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include "report.h"
#include "sdk/error.h"

namespace realtime {

using report::TransportError;

pusher::ChannelAuthorizer channel_authorizer(AuthorizerConfig config) {
    auto shared = std::make_shared<const AuthorizerConfig>(std::move(config));
    return [shared](std::string socket_id, std::string channel) {
        // An unset origin function gives an empty string, and an unset token function gives no
        // token.
        return authorize_channel(shared->origin ? shared->origin() : std::string(), std::move(socket_id),
                                 std::move(channel), shared->token ? shared->token() : std::nullopt, shared->clock,
                                 shared->timeout);
    };
}


QCoro::Task<pusher::AuthResult> authorize_channel(std::string origin, std::string socket_id, std::string channel,
                                                  std::optional<std::string> token, std::shared_ptr<Clock> clock,
                                                  Duration timeout) {
    const std::string action = "sign the " + channel + " channel";
    const std::string url = origin + "/api/broadcasting/auth";
    auto fail = [&](TransportError::Kind kind, std::string text, bool retry) {
        report::report_api_failure(action, TransportError{kind, std::move(text)});
        return pusher::AuthResult(pusher::AuthFailure{retry});
    };

    QNetworkRequest request{QUrl(QString::fromStdString(url))};
    request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + token.value_or(std::string())));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    sdk::Json body = sdk::Json::object();
    body["socket_id"] = socket_id;
    body["channel_name"] = channel;

    // Declared before the reply and the alarm, whose callbacks point at done, so both objects here
    // are destroyed after them.
    QObject context;
    Notifier done(&context);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, QByteArray::fromStdString(body.dump())));
    QObject::connect(reply.get(), &QNetworkReply::finished, &context, [&done] { done.notify(); });
    // The deadline is fixed once, so waking early only resumes the wait for what is left.
    const auto give_up = clock->now() + timeout;
    auto alarm = clock->alarm(give_up, &context, [&done] { done.notify(); });
    while (!reply->isFinished() && clock->now() < give_up) co_await done.wait();
    alarm.reset();

    if (!reply->isFinished()) {
        // abort() emits finished, so the handler is cut off first.
        reply->disconnect(&context);
        reply->abort();
        co_return fail(TransportError::Kind::Timeout, "operation timed out: " + url, true);
    }
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        co_return fail(report::transport_kind(reply->error()),
                       "error sending request for url (" + url + "): " + reply->errorString().toStdString(), true);
    }
    const int code = status.toInt();
    // Checked before reply->error(), which Qt also sets for such statuses: a 503 may be retried, a
    // 403 may not.
    if (code >= 400 && code <= 599) {
        co_return fail(TransportError::Kind::Status,
                       "HTTP status " + std::to_string(code) + " " +
                           std::string(sdk::reason_phrase(static_cast<std::uint16_t>(code))) + " for url (" + url + ")",
                       code >= 500);
    }
    if (reply->error() != QNetworkReply::NoError) {
        co_return fail(TransportError::Kind::Other,
                       "error reading response body: " + reply->errorString().toStdString(), true);
    }
    const auto bytes = reply->readAll();
    auto value = sdk::Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        co_return fail(TransportError::Kind::Other, "error decoding response body: not one JSON value", false);
    }
    // Any JSON value passes, even one that isn't an object; its fields are not looked at here.
    co_return value;
}

}  // namespace realtime
