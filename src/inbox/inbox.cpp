/*
 * Keeps one user's notification list in step with the service: loads replace it, realtime pushes
 * put a row on top, and marks change rows here before they are posted. watch_user() is the entry
 * point; it resets the state, joins the user's channel and starts the first load. Loads are
 * coroutines that may overlap or outlast their user, so numbered generations decide which answers
 * still count. After a change of the list or the load state, changed() makes QML read the derived
 * count and badge again.
 */
#include "inbox/inbox.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

#include <simdjson.h>

#include "bridge.h"
#include "i18n.h"
#include "inbox/bell.h"
#include "inbox/notices.h"
#include "realtime/hub.h"
#include "view_failure.h"
#include "sdk/api_client.h"
#include "sdk/json_document.h"

namespace inbox {
namespace {

// Compared as a whole with the event name of a message; each doubled backslash is a single one in
// the string.
constexpr std::string_view created_event = "Illuminate\\Notifications\\Events\\BroadcastNotificationCreated";

// The QPointer turns null by itself when the inbox is destroyed, so global() cannot hand out a
// dangling pointer.
QPointer<Inbox>& global_inbox() {
    static QPointer<Inbox> inbox;
    return inbox;
}

// GET /notifications, read on the network thread: the "notifications" array (anything else
// counts as empty) without its invalid entries.
QCoro::Task<sdk::Result<std::vector<Notification>>> fetch_notifications(std::shared_ptr<sdk::ApiClient> api) {
    auto pending = api->send("GET", "/notifications");
    auto answer = co_await std::move(pending);
    if (!answer) co_return std::move(answer).error();
    const auto member = answer->member("notifications");
    if (!member.is_array()) co_return std::vector<Notification>{};
    co_return parse_notifications(sdk::element_to_json(member));
}

}  // namespace

using kit::RecordRole;
using kit::RecordRoles;

RecordRoles<Notification> notification_roles(std::function<std::string(const sdk::Instant&)> time_ago,
                                             std::function<QVariant(const sdk::UserBrief&)> avatar) {
    // The line also uses the actor, but notification_from_json() decodes that from the same JSON
    // it stores in data, so equal kind and data mean an equal line.
    const auto same_line = [](const Notification& a, const Notification& b) { return a.kind == b.kind && a.data == b.data; };
    const auto same_actor = [](const Notification& a, const Notification& b) { return a.actor == b.actor; };
    return {
        kit::role("notification_id", &Notification::id),
        kit::role("is_read", &Notification::is_read),
        RecordRole<Notification>{"text", [](const Notification& n) {
            return QVariant(QString::fromStdString(bell::notification_text(n).text)); }, same_line},
        RecordRole<Notification>{"action", [](const Notification& n) {
            return QVariant(QString::fromStdString(bell::action_label(n.kind))); },
            [](const Notification& a, const Notification& b) { return a.kind == b.kind; }},
        RecordRole<Notification>{"when", [time_ago](const Notification& n) {
            if (!n.created_at || !time_ago) return QVariant(QString());
            return QVariant(QString::fromStdString(time_ago(*n.created_at))); },
            [](const Notification& a, const Notification& b) { return a.created_at == b.created_at; }},
        RecordRole<Notification>{"has_actor", [](const Notification& n) {
            return QVariant(n.actor.has_value()); }, same_actor},
        RecordRole<Notification>{"actor", [avatar](const Notification& n) {
            return n.actor && avatar ? avatar(*n.actor) : QVariant(); }, same_actor},
    };
}

// time_ago and avatar stay empty here. A caller who wants them must set them before constructing
// the Inbox, because the constructor hands them to the list's roles.
Inbox::Services Inbox::Services::real(std::shared_ptr<sdk::ApiClient> api) {
    Services services;
    services.api = std::move(api);
    services.hub = &realtime::Realtime::global();
    services.window_active = [] { return QGuiApplication::focusWindow() != nullptr; };
    services.raise_window = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Skips hidden windows and those that belong to another, such as dialogs; the first
            // window left is raised and the loop ends.
            if (!window->isVisible() || window->transientParent()) continue;
            if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
            window->raise();
            window->requestActivate();
            return;
        }
    };
    services.make_notices = [] {
        return std::make_unique<Notices>(QDBusConnection::sessionBus(), [](std::string_view action, std::string_view error) {
            view_failure::handle_text(error, {.report = view_failure::Report::failure(std::string(action))});
        });
    };
    services.report = [](std::string_view action, const sdk::Error& error) {
        view_failure::handle(error, {.report = view_failure::Report::failure(std::string(action))});
    };
    return services;
}

// The roles are built from services_, not from the moved-from parameter. This relies on services_
// being declared before hub_ and list_, since members are initialized in declaration order.
Inbox::Inbox(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), hub_(services_.hub), list_(notification_roles(services_.time_ago, services_.avatar), this) {
    if (services_.make_notices) notices_ = services_.make_notices();
    if (notices_) {
        connect(notices_.get(), &Notices::activated, this, [this](const QString& id) {
            if (services_.raise_window) services_.raise_window();
            open_notification(id);
        });
    }
}

void Inbox::reword() {
    if (list_.count() == 0) return;
    // These roles hold translated or language-dependent text. The records themselves have not
    // changed, so the views must be told explicitly to read them again.
    const QList<int> worded = {list_.role_of("text"), list_.role_of("action"), list_.role_of("when")};
    Q_EMIT list_.dataChanged(list_.index(0), list_.index(list_.count() - 1), worded);
}

Inbox::~Inbox() {
    // Cleared only when it still points here, as another inbox may already have taken the place.
    if (global_inbox() == this) global_inbox() = nullptr;
    if (channel_ && hub_) hub_->unsubscribe(*channel_);
    if (notices_) notices_->close_all();
}

Inbox* Inbox::global() { return global_inbox().data(); }
void Inbox::set_global(Inbox* inbox) { global_inbox() = inbox; }

int Inbox::unread_count() const {
    const auto& records = list_.records();
    return int(std::count_if(records.begin(), records.end(), [](const Notification& n) { return !n.is_read; }));
}

QString Inbox::badge_text() const { return QString::fromStdString(bell::badge_text(unread_count())); }

void Inbox::watch_user(std::optional<std::string> user_id) {
    // The flag lets the first call through even with no user, when user_id_ is equally empty.
    if (watching_user_ && user_id == user_id_) return;
    watching_user_ = true;
    if (channel_) {
        if (hub_) hub_->unsubscribe(*channel_);
        channel_.reset();
    }
    if (notices_) notices_->close_all();
    // With load 3 still running, both numbers become 4; the new user's load is then 5, which
    // passes the "newer than shown" test in load_task().
    shown_generation_ = ++load_generation_;  // the empty list is newer than any answer before
    ++user_generation_;                      // answers for the previous user are dropped
    list_.replace({});
    load_ = {};
    user_id_ = std::move(user_id);
    if (user_id_) {
        channel_ = "private-users." + *user_id_;
        if (hub_) {
            hub_->subscribe(*channel_);
            // Connected once and kept for later users; on_realtime_event() compares the channel,
            // so a change of user needs no new connection.
            if (!hub_connection_) hub_connection_ = connect(hub_, &realtime::Realtime::event, this, &Inbox::on_realtime_event);
        }
        load();
    }
    Q_EMIT changed();
}

void Inbox::on_realtime_event(const realtime::RealtimeEvent& event) {
    // A resync carries no notification to apply, so the whole list is requested again.
    if (event.is<realtime::RealtimeEvent::Resynced>()) {
        if (user_id_) load();
        return;
    }
    const auto* message = event.as<realtime::RealtimeEvent::Message>();
    if (!message || !channel_ || message->channel != *channel_ || message->event != created_event) return;
    receive_notification(message->data);
}

void Inbox::load() {
    if (!services_.api) return;
    const std::uint64_t generation = ++load_generation_;
    // A shown list stays while it reloads; anything else waits for this answer.
    if (!load_.ready() && !load_.loading()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    load_task(generation);
}

QCoro::Task<> Inbox::load_task(std::uint64_t generation) {
    // The inbox may be destroyed while the coroutine is suspended, so no member may be touched
    // after the co_await until this pointer has been checked.
    QPointer<Inbox> self(this);
    const std::uint64_t user = user_generation_;
    auto pending = bridge::spawn_network(&fetch_notifications, services_.api);
    pending.stop_with(this);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    // Answers for a user no longer watched are dropped whole. For this user every failure is
    // reported, and a list is shown when its load started after the one whose list is shown:
    // an older list still fills in for a newer load that failed, but never puts back what a
    // newer list replaced.
    if (user != user_generation_) co_return;
    if (!result) {
        if (services_.report) services_.report("load the notifications", result.error());
        // A failed older load leaves the state alone, since a newer one may still deliver. If load
        // 1 fails while load 2 runs, the error is reported but the state stays Loading.
        if (generation == load_generation_ && !load_.ready()) {
            load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
            Q_EMIT changed();
        }
        co_return;
    }
    // If loads 5 and 6 overlap and 6 answers first, 6 is shown and 5 is dropped here. If 6 failed
    // instead, the shown number is still below 5, so 5 is applied and turns Failed into Ready.
    if (generation <= shown_generation_) co_return;
    shown_generation_ = generation;
    list_.replace(std::move(*result));
    load_ = kit::LoadState::done();
    Q_EMIT changed();
}

void Inbox::receive_notification(const sdk::Json& data) {
    auto notification = notification_from_json(data);
    if (!notification) return;
    const int row = list_.row_of(notification->id);
    // Every push is announced while no window is active, whatever the list holds already: a
    // reload may have listed it before its push came, and a push of the same id again is news
    // again (it also moves the row up).
    if (!(services_.window_active && services_.window_active())) show_notice(*notification);
    // Even a single pushed row counts as a shown list. shown_generation_ stays as it is, so the
    // answer of a running load can still replace the list.
    load_ = kit::LoadState::done();
    if (row >= 0) {
        // Moved first, because update() is given the notification by move and its id may not be
        // read afterwards.
        list_.move(notification->id, 0);
        list_.update(std::move(*notification));
    } else {
        list_.insert(0, std::move(*notification));
    }
    Q_EMIT changed();
}

void Inbox::show_notice(const Notification& notification) {
    if (!notices_) return;
    const auto title = string_at(notification.data, "/project/name").value_or("Vuro");
    notices_->show(notification.id, QString::fromStdString(title),
                   QString::fromStdString(bell::notification_text(notification).text));
}

void Inbox::mark_read(std::optional<std::vector<std::string>> ids) {
    bool marked = false;
    // Copied first: update() changes the records while they are walked.
    std::vector<Notification> to_mark;
    for (const auto& n : list_.records()) {
        if (n.is_read) continue;
        if (ids && std::find(ids->begin(), ids->end(), n.id) == ids->end()) continue;
        to_mark.push_back(n);
    }
    for (auto& n : to_mark) {
        n.is_read = true;
        // update() stands left of the || so that it runs for every row, also after one has been
        // marked.
        marked = list_.update(std::move(n)) || marked;
    }
    if (!marked) return;
    Q_EMIT changed();
    sdk::Json body = sdk::Json::object();
    // Null stands for all notifications. Otherwise the ids go out as given, not just the changed
    // ones: for a and b with a already read, only b changes here but both are sent. An empty list
    // changes nothing and sends nothing.
    body["ids"] = ids ? sdk::Json(*ids) : sdk::Json(nullptr);
    send_read(services_.api, std::move(body), services_.report);
}

// Static and with parameters by value: the coroutine keeps its own copies and needs no Inbox, so
// it can finish and report after the inbox is gone. A failure is reported, but the rows stay
// marked read.
QCoro::Task<> Inbox::send_read(std::shared_ptr<sdk::ApiClient> api, sdk::Json body,
                               std::function<void(std::string_view, const sdk::Error&)> report) {
    if (!api) co_return;
    // Not tied to the inbox: a mark made just before a sign-out still reaches the service.
    auto pending = bridge::spawn_network([api, body = std::move(body)] {
        return api->send("POST", "/notifications/read", {}, body);
    });
    auto result = co_await std::move(pending);
    if (!result && report) report("mark the notifications read", result.error());
}

void Inbox::open_notification(const QString& id) {
    const Notification* found = list_.find(id.toStdString());
    if (!found) return;
    // Both strings are copied out before mark_read(), which updates the record that found points
    // to.
    const auto slug = string_at(found->data, "/project/slug");
    const auto task = string_at(found->data, "/task/id");
    mark_read(std::vector{id.toStdString()});
    if (slug && task) Q_EMIT open_task_requested(QString::fromStdString(*slug), QString::fromStdString(*task));
}

void reload_inbox() {
    if (Inbox* inbox = Inbox::global()) inbox->load();
}

}  // namespace inbox
