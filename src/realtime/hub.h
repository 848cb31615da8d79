#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "realtime/channel.h"
#include "realtime/clock.h"
#include "realtime/connection.h"
#include "realtime/pusher/session.h"
#include "realtime/values.h"

namespace sdk {
class ApiClient;
}

namespace realtime {

// The app's one place where models meet the realtime connection. Lives on the UI thread.
//
//   auto& hub = realtime::Realtime::global();
//   hub.subscribe("presence-projects." + project_id);            // counted join
//   connect(&hub, &realtime::Realtime::event, this, &Board::on_realtime_event);
//   hub.trigger("presence-projects." + project_id, "presence", {{"task_id", id}, {"status", "active"}});
//   hub.unsubscribe("presence-projects." + project_id);          // when the model goes
//
// Channels are counted per name: the connection subscribes a channel once however many joins
// it has and leaves it when the last join is taken back. Every RealtimeEvent is re-emitted to
// every receiver of `event`, on the UI thread, in arrival order; each picks its own channel.
//
// The connection belongs to one session's ApiClient (`set_session`, or `global(api)`): a new
// sign-in, a new token or a sign-out stops the connection and, with a session, starts a new
// one that subscribes every channel joined at that moment.
class Realtime final : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::shared_ptr<Clock> clock;
        // Starts the connection task on the network runtime; tests may put it elsewhere.
        std::function<void(std::function<QCoro::Task<>()>)> spawn;
        // GET /realtime with the session's client.
        std::function<QCoro::Task<sdk::Result<sdk::RealtimeGetResult>>(std::shared_ptr<sdk::ApiClient>)> lookup;
        // The service origin for the session's client (default: its base URL without "/api/v1").
        std::function<std::string(const sdk::ApiClient&)> origin;
        pusher::SessionOptions session;
    };

    explicit Realtime(Options options = {}, QObject* parent = nullptr);
    ~Realtime() override;

    // The app-wide hub, created on first use. Without a session it counts joins and waits.
    static Realtime& global();
    // The hub, with its connection belonging to this session's client.
    static Realtime& global(std::shared_ptr<sdk::ApiClient> api);

    // Starts, keeps or replaces the connection for this client (nullptr: signed out, no
    // connection). Kept when the client and its token are those the connection started with.
    void set_session(std::shared_ptr<sdk::ApiClient> api);

    // Join and leave by name, counted; names are compared byte for byte.
    void subscribe(const std::string& channel);
    void unsubscribe(const std::string& channel);
    // A client event; `event` without "client-". Sent only when the channel is joined on the
    // connection (the session drops it otherwise).
    void trigger(const std::string& channel, const std::string& event, sdk::Json data) const;
    void send_command(RealtimeCommand command) const;

    // The joins of each channel (a name is present while its count is at least 1).
    const std::map<std::string, std::uint64_t>& channels() const { return channels_; }
    // Whether a connection task was started for the current session and still reports.
    bool connection_alive() const { return events_ && !events_.finished(); }

Q_SIGNALS:
    // Every event of the connection; the API client's socket id is already updated.
    void event(const realtime::RealtimeEvent& event);

private:
    void start_connection(std::shared_ptr<sdk::ApiClient> api);
    void stop_connection(bool announce);
    void pump();
    void apply_event(const RealtimeEvent& event);

    Options options_;
    std::map<std::string, std::uint64_t> channels_;
    Sender<RealtimeCommand> commands_;
    Receiver<RealtimeEvent> events_;
    std::shared_ptr<sdk::ApiClient> api_;
    std::optional<std::string> started_token_;
    bool connected_ = false;
};

// The service origin for a client: its base URL without the trailing "/api/v1".
std::string service_origin(const sdk::ApiClient& api);

// Helpers of the app's services (all on the UI thread, through the global hub).
void trigger(const std::string& channel, const std::string& event, sdk::Json data);
void subscribe_channel(const std::string& channel);
void unsubscribe_channel(const std::string& channel);
// Joins the public channel "deploys" on the hub of this client (it is never left) and hands
// every event of the hub to `handler` while `receiver` lives. Returns the connection.
template <class Receiver, class Handler>
QMetaObject::Connection follow_deploys(std::shared_ptr<sdk::ApiClient> api, Receiver* receiver, Handler handler) {
    auto& hub = Realtime::global(std::move(api));
    hub.subscribe("deploys");
    return QObject::connect(&hub, &Realtime::event, receiver, std::move(handler));
}

}  // namespace realtime
