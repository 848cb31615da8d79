/*
 * Shares one realtime connection among the app's models. subscribe and unsubscribe keep the counts
 * in channels_ and send a command only at the first join and the last leave, so the counts outlive
 * a single connection. set_session decides whether to keep or replace the connection;
 * start_connection builds both channels and spawns the task. Events come back through pump, where
 * apply_event updates the API client's socket id before emitting them.
 */
#include "realtime/hub.h"

#include "bridge.h"
#include "kit/globals.h"
#include "realtime/authorization.h"
#include "sdk/api/realtime.h"
#include "sdk/api_client.h"

namespace realtime {

std::string service_origin(const sdk::ApiClient& api) {
    std::string base = api.base_url();
    constexpr std::string_view suffix = "/api/v1";
    if (base.ends_with(suffix)) base.erase(base.size() - suffix.size());
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Fills in clock, spawn, lookup and origin when left empty, so the other methods can use them
// without checking.
Realtime::Realtime(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.clock) options_.clock = Clock::system();
    if (!options_.spawn) {
        options_.spawn = [](std::function<QCoro::Task<>()> make) { bridge::spawn_detached(std::move(make)); };
    }
    if (!options_.lookup) {
        options_.lookup = [](std::shared_ptr<sdk::ApiClient> api) { return sdk::realtime::get(std::move(api)); };
    }
    if (!options_.origin) options_.origin = [](const sdk::ApiClient& api) { return service_origin(api); };
}

// Ends the task without a Disconnected signal, as the hub is being destroyed.
Realtime::~Realtime() { stop_connection(false); }

Realtime& Realtime::global() {
    return kit::Globals::instance().get_or_insert<Realtime>([] { return std::make_shared<Realtime>(); });
}

Realtime& Realtime::global(std::shared_ptr<sdk::ApiClient> api) {
    auto& hub = global();
    hub.set_session(std::move(api));
    return hub;
}

void Realtime::set_session(std::shared_ptr<sdk::ApiClient> api) {
    if (!api) {
        stop_connection(true);
        api_.reset();
        started_token_.reset();
        return;
    }
    // The same session: keep the connection, also when it ended after a refused lookup (the
    // same token would be refused again).
    if (api == api_ && api->token() == started_token_ && commands_) return;
    // Stopping first closes the old event channel, so its late events cannot mix with those of the
    // new connection.
    stop_connection(true);
    start_connection(std::move(api));
}

void Realtime::start_connection(std::shared_ptr<sdk::ApiClient> api) {
    api_ = api;
    // Remembered so that set_session notices a token changed inside the same client object.
    started_token_ = api->token();
    auto [command_tx, command_rx] = make_channel<RealtimeCommand>();
    auto [event_tx, event_rx] = make_channel<RealtimeEvent>();
    // A new connection starts with every channel joined so far.
    for (const auto& [name, count] : channels_) command_tx.send(RealtimeCommand::Subscribe{name});
    commands_ = std::move(command_tx);
    events_ = std::move(event_rx);
    events_.set_notify(this, [this] { pump(); });

    AuthorizerConfig auth;
    auth.origin = [api, origin = options_.origin] { return origin(*api); };
    // Reads the token at each call, so a signature uses the client's current one.
    auth.token = [api] { return api->token(); };
    auth.clock = options_.clock;
    auto authorizer = channel_authorizer(std::move(auth));

    ConnectOptions connect_options;
    connect_options.origin = [api, origin = options_.origin] { return origin(*api); };
    connect_options.clock = options_.clock;
    connect_options.session = options_.session;
    ServerLookup lookup = [api, fn = options_.lookup] { return fn(api); };

    // std::function needs a copyable callable, so the receiver sits behind a shared_ptr. The
    // lambda moves its captures out, so it can start only one connection.
    auto receiver = std::make_shared<pusher::CommandReceiver>(std::move(command_rx));
    options_.spawn([lookup = std::move(lookup), authorizer = std::move(authorizer), events = std::move(event_tx),
                    receiver, connect_options = std::move(connect_options)]() mutable {
        return realtime::connect(std::move(lookup), std::move(authorizer), std::move(events), std::move(*receiver),
                       std::move(connect_options));
    });
}

// Does nothing when no connection is held. The socket id is cleared here because the events of the
// old task are no longer read, and Disconnected is emitted only if a Connected had been applied
// before.
void Realtime::stop_connection(bool announce) {
    if (!commands_) return;
    commands_.reset();  // the connection task ends once it notices
    events_.close();
    events_ = Receiver<RealtimeEvent>();
    if (api_) api_->set_socket_id(std::nullopt);
    if (connected_) {
        connected_ = false;
        if (announce) Q_EMIT event(RealtimeEvent::Disconnected{});
    }
}

void Realtime::pump() {
    // Each event is applied and re-emitted before the next is taken; a receiver may replace
    // the connection meanwhile, whose events then follow.
    while (auto next = events_.try_recv()) apply_event(*next);
}

void Realtime::apply_event(const RealtimeEvent& event) {
    if (const auto* connected = event.as<RealtimeEvent::Connected>()) {
        if (api_) api_->set_socket_id(connected->socket_id);
        connected_ = true;
    } else if (event.is<RealtimeEvent::Disconnected>()) {
        if (api_) api_->set_socket_id(std::nullopt);
        connected_ = false;
    }
    Q_EMIT this->event(event);
}

void Realtime::subscribe(const std::string& channel) {
    auto& count = channels_[channel];
    // Two joins and two leaves of one name send one Subscribe and one Unsubscribe.
    if (count++ == 0) send_command(RealtimeCommand::Subscribe{channel});
}

void Realtime::unsubscribe(const std::string& channel) {
    const auto it = channels_.find(channel);
    // A leave without a join is ignored, so the count cannot drop below zero.
    if (it == channels_.end()) return;
    if (--it->second > 0) return;
    channels_.erase(it);
    send_command(RealtimeCommand::Unsubscribe{channel});
}

void Realtime::trigger(const std::string& channel, const std::string& event, sdk::Json data) const {
    send_command(RealtimeCommand::Trigger{channel, event, std::move(data)});
}

void Realtime::send_command(RealtimeCommand command) const {
    // Dropped silently when no connection task takes commands any more.
    commands_.send(std::move(command));
}

void trigger(const std::string& channel, const std::string& event, sdk::Json data) {
    Realtime::global().trigger(channel, event, std::move(data));
}

void subscribe_channel(const std::string& channel) { Realtime::global().subscribe(channel); }

void unsubscribe_channel(const std::string& channel) { Realtime::global().unsubscribe(channel); }


}  // namespace realtime
