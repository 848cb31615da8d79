/*
 * Holds one flag, whether the service is being updated, and polls the service until it answers
 * again. The API client's hook and the deploy events raise the flag through enter(), which sends
 * no request itself. The first check comes from the page's construction or a finished deploy. Each
 * check runs from check_back() through the network reply to finish_check(), which either lowers
 * the flag or arms the timer that calls check_back() again.
 */
#include "updating.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

#include "view_failure.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "session.h"

namespace updating {
namespace {
QPointer<ServerStatus> installed;
// The health check is plain: no API headers, no retries; a time-out so that a hung answer
// cannot hold a check for ever.
constexpr int check_timeout_ms = 15000;
}  // namespace

ServerStatus::ServerStatus(std::function<std::string()> origin, QObject* parent)
    : QObject(parent), origin_(std::move(origin)), network_(new QNetworkAccessManager(this)) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &ServerStatus::check_back);
}

ServerStatus::~ServerStatus() = default;

ServerStatus* ServerStatus::install(const std::shared_ptr<sdk::ApiClient>& api) {
    auto* status = new ServerStatus([] { return session::api_base_url(); }, qApp);
    installed = status;
    if (session::Session* session = session::Session::global()) {
        QObject::connect(session, &session::Session::changed, status, [status, session] { status->watch_deploys(session); });
        // The session may be signed in already, in which case no further change would prompt the
        // subscription.
        status->watch_deploys(session);
    }
    QPointer<ServerStatus> weak(status);
    // The hook runs on a network thread: hand the news to the UI thread.
    api->set_server_updating_hook([weak] {
        QMetaObject::invokeMethod(qApp, [weak] {
            if (weak) weak->enter();
        }, Qt::QueuedConnection);
    });
    return status;
}

ServerStatus* ServerStatus::global() { return installed.data(); }

void ServerStatus::enter() {
    // A repeat while updating must not reset the wait, or a burst of answers would undo the
    // back-off.
    if (updating_) return;
    updating_ = true;
    wait_ = first_wait_;
    Q_EMIT changed();
}

void ServerStatus::watch_deploys(session::Session* session) {
    // The session's changed signal can come many times; the kept connection stops a second
    // subscription.
    if (deploys_ || !session || !session->signed_in()) return;
    deploys_ = realtime::follow_deploys(session->api(), this, &ServerStatus::on_deploy_event);
}

void ServerStatus::on_deploy_event(const realtime::RealtimeEvent& event) {
    const auto* message = event.as<realtime::RealtimeEvent::Message>();
    if (!message || message->channel != "deploys") return;
    if (message->event == "DeployStarted")
        enter();
    else if (message->event == "DeployFinished")
        check_back();
}

void ServerStatus::set_retry_waits(std::chrono::milliseconds first, std::chrono::milliseconds cap) {
    first_wait_ = first;
    max_wait_ = cap;
    wait_ = first;
}

void ServerStatus::check_back() {
    if (!updating_) return;
    QNetworkRequest request(QUrl(QString::fromStdString(origin_() + "/up")));
    request.setTransferTimeout(check_timeout_ms);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Zero means no HTTP status arrived, as after a time-out, so there is an error text to
        // report; an answer such as 503 goes on to the retry unreported.
        if (status == 0) {
            view_failure::handle_text(reply->errorString().toStdString(),
                                 {.report = view_failure::Report::failure("ask whether Vuro is back")});
            finish_check(false);
            return;
        }
        finish_check(status >= 200 && status <= 299);
    });
}

void ServerStatus::finish_check(bool back) {
    if (back) {
        retry_.stop();
        updating_ = false;
        Q_EMIT changed();
    } else if (updating_) {
        // Checks can overlap, so a failure may land after another check succeeded; it then arms
        // nothing.
        schedule_retry();
    }
    Q_EMIT checked();
}

void ServerStatus::schedule_retry() {
    if (retry_.isActive()) return;  // a check already waits; two prompts need not add two
    retry_.start(wait_);
    // The doubled value is for the next failure: with the defaults the waits run 2, 4, 8, 16, 32
    // and then 60 s, since 64 exceeds the cap.
    wait_ = std::min(wait_ * 2, max_wait_);
}

UpdatingPage::UpdatingPage(ServerStatus* status, QObject* parent)
    : UpdatingPage(status, session::Session::global(), parent) {}

UpdatingPage::UpdatingPage(ServerStatus* status, session::Session* session, QObject* parent)
    : QObject(parent), status_(status) {
    if (session && session->signed_in()) {
        // Without a signed-in session connected_ stays empty, leaving the button and the status's
        // own timer to prompt checks.
        connected_ = connect(&realtime::Realtime::global(session->api()), &realtime::Realtime::event, this,
                             [this](const realtime::RealtimeEvent& event) {
                                 if (event.as<realtime::RealtimeEvent::Connected>()) check_now();
                             });
    }
    check_now();
}

void UpdatingPage::check_now() {
    if (status_) status_->check_back();
}

}  // namespace updating
