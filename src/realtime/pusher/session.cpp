/*
 * Keeps one Pusher session going over a series of WebSockets. Session::run opens a Socket, hands
 * it to serve, and after a loss backs off and opens the next, until the command channel closes.
 * serve takes one source per turn: a command, due retries, the resync deadline, or the socket with
 * its heartbeat. Socket signals, alarms and new commands only record their state and notify wake_;
 * the loop then looks at everything again. joined_, attempts_ and was_connected_ carry over from
 * socket to socket, while a Connection is built anew for each.
 */
#include "realtime/pusher/session.h"

#include <algorithm>
#include <array>
#include <deque>
#include <random>

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QWebSocket>

#include "realtime/pusher/frames.h"

namespace realtime::pusher {

using namespace std::chrono_literals;

Duration reconnect_delay(std::uint32_t attempts) {
    // Gives 1, 2, 4, 8, 16, 30, 30 … s. The exponent stops at 5, which keeps the shift in range
    // for a large count; the resulting 32 s is then cut to 30.
    const auto exponent = std::min<std::uint32_t>(attempts, 5);
    return std::min<Duration>(std::chrono::seconds(1u << exponent), 30s);
}

namespace {

constexpr Duration kInitialActivityTimeout = 30s;
constexpr Duration kPongWait = 30s;
// The server's activity timeout is kept within these bounds: below one second the client
// would ping without pause, and a huge value must not overflow the clock arithmetic.
constexpr Duration kMinActivityTimeout = 1s;
constexpr Duration kMaxActivityTimeout = std::chrono::hours(24);

// One WebSocket. Everything it receives is queued until the session's loop takes it, so a
// turn that awaits an authorisation reads nothing in the meantime.
class Socket final : public QObject {
public:
    // Binary messages and pongs are queued with text false: their content is dropped, but taking
    // them still counts as a sign of life for the heartbeat.
    struct Incoming {
        bool text = false;
        std::string body;
    };

    // The handlers hold wake by reference, so the Notifier must outlive the socket. They are
    // connected before open is called, so no signal is missed.
    Socket(const std::string& url, Notifier& wake) {
        socket_.setSslConfiguration(QSslConfiguration::defaultConfiguration());
        connect(&socket_, &QWebSocket::connected, this, [this, &wake] {
            opened_ = true;
            wake.notify();
        });
        connect(&socket_, &QWebSocket::disconnected, this, [this, &wake] {
            ended_ = true;
            wake.notify();
        });
        connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, &wake](QAbstractSocket::SocketError) {
            ended_ = true;
            wake.notify();
        });
        connect(&socket_, &QWebSocket::textMessageReceived, this, [this, &wake](const QString& text) {
            inbox_.push_back({true, text.toStdString()});
            wake.notify();
        });
        connect(&socket_, &QWebSocket::binaryMessageReceived, this, [this, &wake](const QByteArray&) {
            inbox_.push_back({false, {}});
            wake.notify();
        });
        connect(&socket_, &QWebSocket::pong, this, [this, &wake](quint64, const QByteArray&) {
            inbox_.push_back({false, {}});
            wake.notify();
        });
        socket_.open(QNetworkRequest(QUrl(QString::fromStdString(url))));
    }

    ~Socket() override {
        // Cut the handlers off first, or abort could emit disconnected into an object that is
        // being destroyed.
        socket_.disconnect(this);
        socket_.abort();
    }

    bool opened() const { return opened_; }
    bool ended() const { return ended_; }
    bool has_incoming() const { return !inbox_.empty(); }
    // The inbox must not be empty; serve checks has_incoming first.
    Incoming take() {
        Incoming next = std::move(inbox_.front());
        inbox_.pop_front();
        return next;
    }

    // A failed send is dropped: the reading side finds a broken connection.
    void send(const std::string& text) {
        if (ended_) return;
        socket_.sendTextMessage(QString::fromStdString(text));
        socket_.flush();
    }

private:
    QWebSocket socket_;
    std::deque<Incoming> inbox_;
    bool opened_ = false;
    bool ended_ = false;
};

// The deadline has two meanings, told apart by ping_sent: before the ping it is when silence calls
// for one, after it when an answer is overdue. With the initial 30 s, silence from 0 brings a ping
// at 30 and loss at 60.
struct Heartbeat {
    Duration activity_timeout = kInitialActivityTimeout;
    Instant deadline;
    bool ping_sent = false;

    void reset(Instant now) {
        ping_sent = false;
        deadline = now + activity_timeout;
    }
};

// What lives as long as one WebSocket.
struct Connection {
    Socket& socket;
    std::optional<std::string> socket_id;
    Heartbeat heartbeat;
    ResyncSet resync;
    RetryQueue retry;
    std::map<std::string, MemberMap> members;
};

// Lost makes run reconnect; Ended makes it return.
enum class Outcome { Lost, Ended };

class Session final : public QObject {
public:
    Session(std::string url, ChannelAuthorizer authorizer, CommandReceiver commands, EventSender events,
            SessionOptions options)
        : url_(std::move(url)),
          authorizer_(std::move(authorizer)),
          commands_(std::move(commands)),
          events_(std::move(events)),
          options_(std::move(options)),
          wake_(this) {
        if (!options_.clock) options_.clock = Clock::system();
        if (!options_.pick_start) {
            options_.pick_start = [rng = std::minstd_rand(std::random_device{}())](std::size_t n) mutable {
                return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
            };
        }
        commands_.set_notify(this, [this] { wake_.notify(); });
    }

    QCoro::Task<> run() {
        while (true) {
            auto socket = co_await open();
            // The hub let go of this connection (a new session, or the hub is gone).
            if (commands_.finished()) co_return;
            if (socket) {
                const auto outcome = co_await serve(*socket);
                socket.reset();
                if (outcome == Outcome::Ended) co_return;
            }
            events_.send(RealtimeEvent::Disconnected{});
            // The delay is taken before attempts_ grows, so the first loss waits 1 s and the next
            // failure 2 s. A connection confirmed in between sets the count back to 0.
            if (!co_await wait_until(now() + reconnect_delay(attempts_))) co_return;
            ++attempts_;
        }
    }

private:
    Instant now() const { return options_.clock->now(); }

    void arm(std::optional<Instant> at) {
        // An unchanged instant keeps the running alarm. Otherwise the old one is dropped, so at
        // most one alarm is pending.
        if (at == armed_at_) return;
        armed_at_ = at;
        alarm_.reset();
        if (at) alarm_ = options_.clock->alarm(*at, this, [this] { wake_.notify(); });
    }

    // Waits for the back-off; false when the command channel closed meanwhile.
    QCoro::Task<bool> wait_until(Instant at) {
        arm(at);
        while (now() < at) {
            if (commands_.finished()) co_return false;
            co_await wake_.wait();
        }
        arm(std::nullopt);
        co_return !commands_.finished();
    }

    QCoro::Task<std::unique_ptr<Socket>> open() {
        auto socket = std::make_unique<Socket>(url_, wake_);
        const auto give_up = now() + options_.open_timeout;
        arm(give_up);
        // Leaves on success, failure, timeout or a closed command channel. run checks the channel
        // first, so an empty pointer otherwise means a failed attempt.
        while (!socket->opened() && !socket->ended() && now() < give_up && !commands_.finished()) {
            co_await wake_.wait();
        }
        arm(std::nullopt);
        if (!socket->opened() || socket->ended()) co_return std::unique_ptr<Socket>();
        co_return socket;
    }

    QCoro::Task<Outcome> serve(Socket& socket) {
        Connection connection{socket, std::nullopt, {}, {}, {}, {}};
        connection.heartbeat.reset(now());
        while (true) {
            const auto current = now();
            const std::array<bool, 4> ready = {
                commands_.has_pending() || commands_.closed(),
                connection.retry.deadline && current >= *connection.retry.deadline,
                connection.resync.deadline && current >= *connection.resync.deadline,
                socket.has_incoming() || socket.ended() || current >= connection.heartbeat.deadline,
            };
            // Nothing is due: sleep until the earliest deadline or a notify. The heartbeat always
            // has a deadline, so next always has a value. A notify after the check is not lost,
            // since the wake-up is level-triggered.
            if (std::none_of(ready.begin(), ready.end(), [](bool b) { return b; })) {
                auto next = connection.heartbeat.deadline;
                if (connection.retry.deadline) next = std::min(next, *connection.retry.deadline);
                if (connection.resync.deadline) next = std::min(next, *connection.resync.deadline);
                arm(next);
                co_await wake_.wait();
                continue;
            }
            // Starts the search at a varying index so a busy source does not keep starving the
            // others; the modulo bounds what a supplied pick_start returns. If the start is 2 and
            // only source 0 is ready, the search goes 2, 3, 0.
            const auto start = options_.pick_start(ready.size()) % ready.size();
            std::size_t source = start;
            for (std::size_t i = 0; i < ready.size(); ++i) {
                source = (start + i) % ready.size();
                if (ready[source]) break;
            }
            switch (source) {
            case 0:
                // Queued commands are handled before the end is seen: an empty receive here means
                // the channel is closed.
                if (auto command = commands_.try_recv()) {
                    co_await handle_command(connection, std::move(*command));
                } else {
                    co_return Outcome::Ended;
                }
                break;
            case 1:
                co_await retry_pass(connection);
                break;
            case 2:
                connection.resync.expire();
                events_.send(RealtimeEvent::Resynced{});
                break;
            default:
                // Queued messages come before the end flag and the deadline, so what arrived
                // before a close is still handled, and a turn held up by a signing does not count
                // as silence while messages wait.
                if (socket.has_incoming()) {
                    auto incoming = socket.take();
                    connection.heartbeat.reset(now());
                    if (incoming.text) co_await handle_text(connection, incoming.body);
                } else if (socket.ended()) {
                    co_return Outcome::Lost;
                } else if (!connection.heartbeat.ping_sent) {
                    connection.heartbeat.ping_sent = true;
                    connection.heartbeat.deadline = now() + kPongWait;
                    socket.send(ping_frame());
                } else {
                    co_return Outcome::Lost;
                }
                break;
            }
        }
    }

    QCoro::Task<> handle_command(Connection& connection, RealtimeCommand command) {
        if (auto* subscribe = std::get_if<RealtimeCommand::Subscribe>(&command.value)) {
            if (!joined_.insert(subscribe->channel).second) co_return;
            // Before the connection is confirmed the name is only recorded; established later
            // subscribes everything in joined_.
            if (!connection.socket_id) co_return;
            co_await subscribe_channel(connection, subscribe->channel);
        } else if (auto* unsubscribe = std::get_if<RealtimeCommand::Unsubscribe>(&command.value)) {
            joined_.erase(unsubscribe->channel);
            connection.members.erase(unsubscribe->channel);
            connection.socket.send(unsubscribe_frame(unsubscribe->channel));
            // Leaving a channel also settles it for a running resync, which would otherwise wait
            // for a confirmation that need not come.
            if (connection.resync.confirm(unsubscribe->channel)) events_.send(RealtimeEvent::Resynced{});
        } else if (auto* trigger = std::get_if<RealtimeCommand::Trigger>(&command.value)) {
            if (joined_.contains(trigger->channel)) {
                connection.socket.send(client_event_frame(trigger->channel, trigger->event, trigger->data));
            }
        }
    }

    // Builds and sends the subscribe frame; the failure of a signing, if any, for the caller.
    QCoro::Task<std::optional<AuthFailure>> send_subscribe(Connection& connection, std::string channel) {
        // socket_id must be set, because the signature is made for it. The channel is taken by
        // value, as the coroutine suspends here and a reference could outlive its source.
        auto message = co_await subscribe_message(authorizer_, *connection.socket_id, channel);
        if (auto* failure = std::get_if<AuthFailure>(&message)) co_return *failure;
        connection.socket.send(std::get<sdk::Json>(message).dump(-1, ' ', false, sdk::Json::error_handler_t::replace));
        co_return std::nullopt;
    }

    QCoro::Task<> subscribe_channel(Connection& connection, std::string channel) {
        const auto failure = co_await send_subscribe(connection, channel);
        // A failure without retry is dropped for this socket, but the name stays in joined_, so
        // the next connection tries it again.
        if (failure && failure->retry) connection.retry.push(channel, now());
    }

    QCoro::Task<> retry_pass(Connection& connection) {
        for (const auto& name : connection.retry.take()) {
            // The channel may have been left after its retry was queued.
            if (!joined_.contains(name)) continue;
            const auto failure = co_await send_subscribe(connection, name);
            if (failure && failure->retry) connection.retry.push(name, now());
        }
        connection.retry.finish_pass();
    }

    QCoro::Task<> handle_text(Connection& connection, const std::string& text) {
        auto frame = read_frame(text);
        if (!frame) co_return;
        const auto& event = frame->event;
        if (event == "pusher:ping") {
            connection.socket.send(pong_frame());
        } else if (event == "pusher:connection_established") {
            co_await established(connection, frame->data);
        } else if (event == "pusher_internal:subscription_succeeded") {
            if (!frame->channel) co_return;
            const auto& channel = *frame->channel;
            if (connection.resync.confirm(channel)) events_.send(RealtimeEvent::Resynced{});
            auto members = members_from_subscription(frame->data);
            connection.members[channel] = members;
            events_.send(RealtimeEvent::Members{channel, std::move(members)});
        } else if (event == "pusher_internal:member_added" || event == "pusher_internal:member_removed") {
            if (!frame->channel) co_return;
            const auto& channel = *frame->channel;
            auto& members = connection.members[channel];
            const auto user_id = member_user_id(frame->data);
            if (!user_id) co_return;
            if (event.ends_with("added")) {
                const auto info = frame->data.find("user_info");
                // A member without user_info is kept with null; a repeated user_id overwrites the
                // earlier entry.
                members[*user_id] = info == frame->data.end() ? sdk::Json(nullptr) : *info;
            } else {
                members.erase(*user_id);
            }
            events_.send(RealtimeEvent::Members{channel, members});
        } else if (event.starts_with("pusher")) {
            // The protocol's error event and every other protocol event change nothing.
        } else if (frame->channel) {
            // Reached only by names that do not start with "pusher"; without a channel they are
            // dropped.
            events_.send(RealtimeEvent::Message{*frame->channel, event, std::move(frame->data)});
        }
    }

    QCoro::Task<> established(Connection& connection, const sdk::Json& data) {
        std::string socket_id;
        if (data.is_object()) {
            if (auto it = data.find("socket_id"); it != data.end() && it->is_string()) socket_id = it->get<std::string>();
        }
        connection.socket_id = socket_id;
        // A confirmed connection, not a mere open socket, resets the back-off, so a server that
        // accepts sockets and drops them unconfirmed still meets growing delays.
        attempts_ = 0;
        if (data.is_object()) {
            const auto it = data.find("activity_timeout");
            // A missing, negative or fractional value keeps the current timeout.
            if (it != data.end() && (it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0))) {
                const auto seconds = it->get<std::uint64_t>();
                // Capped while still an integer, before it becomes a Duration: 0 gives 1 s, 120
                // stays 120 s and 100000 gives 86400 s.
                const auto capped = std::min<std::uint64_t>(
                    seconds, std::chrono::duration_cast<std::chrono::seconds>(kMaxActivityTimeout).count());
                connection.heartbeat.activity_timeout =
                    std::max<Duration>(std::chrono::seconds(capped), kMinActivityTimeout);
                connection.heartbeat.reset(now());
            }
        }
        events_.send(RealtimeEvent::Connected{socket_id});
        // The first confirmed connection has nothing to catch up on, so a resync begins only from
        // the second one on.
        if (was_connected_ && connection.resync.begin(joined_, now())) events_.send(RealtimeEvent::Resynced{});
        was_connected_ = true;
        // The loop suspends at each signing, so it walks a copy that changes to joined_ cannot
        // disturb.
        const ChannelSet channels = joined_;
        for (const auto& channel : channels) {
            const auto failure = co_await send_subscribe(connection, channel);
            if (!failure) continue;
            if (failure->retry) connection.retry.push(channel, now());
            // No subscribe frame went out for a channel whose signing failed, so it is settled
            // here; the resync does not wait for a later retry.
            if (connection.resync.confirm(channel)) events_.send(RealtimeEvent::Resynced{});
        }
    }

    std::string url_;
    ChannelAuthorizer authorizer_;
    CommandReceiver commands_;
    EventSender events_;
    SessionOptions options_;
    Notifier wake_;
    // Declared after wake_, so it is destroyed, and thereby cancelled, before the Notifier it
    // wakes.
    std::unique_ptr<Alarm> alarm_;
    std::optional<Instant> armed_at_;
    ChannelSet joined_;
    std::uint32_t attempts_ = 0;
    bool was_connected_ = false;
};

}  // namespace

QCoro::Task<> run(std::string url, ChannelAuthorizer authorizer, CommandReceiver commands, EventSender events,
                  SessionOptions options) {
    // The callbacks capture the session's address, so it stays in this coroutine's frame until its
    // run returns.
    Session session(std::move(url), std::move(authorizer), std::move(commands), std::move(events),
                    std::move(options));
    co_await session.run();
}

}  // namespace realtime::pusher
