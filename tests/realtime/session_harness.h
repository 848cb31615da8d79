#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "realtime/channel.h"
#include "realtime/clock.h"
#include "realtime/pusher/session.h"
#include "support/pusher_server.h"

namespace realtime_test {

using realtime::RealtimeCommand;
using realtime::RealtimeEvent;

// Spins the event loop until `done` holds or real time runs out.
inline bool spin_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets queued work run for a moment (to show that something does NOT happen).
inline void settle(int ms = 100) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// What the test authoriser does for a channel: sign it, or fail with or without the retry flag.
struct AuthScript {
    test_support::PusherServer* server = nullptr;
    std::string user_id = "1";
    sdk::Json user_info = nullptr;
    // Failures handed out first, in order, before signing (per call, any channel).
    std::vector<realtime::pusher::AuthFailure> failures;
    // Replies used instead of signing, when set.
    std::optional<sdk::Json> reply;
    std::vector<std::pair<std::string, std::string>> calls;  // socket id, channel
};

inline QCoro::Task<realtime::pusher::AuthResult> scripted_auth(std::shared_ptr<AuthScript> script,
                                                                std::string socket_id, std::string channel) {
    script->calls.emplace_back(socket_id, channel);
    if (!script->failures.empty()) {
        auto failure = script->failures.front();
        script->failures.erase(script->failures.begin());
        co_return failure;
    }
    if (script->reply) co_return *script->reply;
    co_return script->server->auth_reply(socket_id, channel, script->user_id, script->user_info);
}

// One pusher::run on the test's thread, driven by a manual clock.
class SessionHarness {
public:
    explicit SessionHarness(test_support::PusherServer& server, std::shared_ptr<realtime::ManualClock> clock = nullptr)
        : clock(clock ? clock : std::make_shared<realtime::ManualClock>()), server_(server) {
        auth = std::make_shared<AuthScript>();
        auth->server = &server;
    }
    ~SessionHarness() { stop(); }

    void start(std::string url = {}) {
        auto [command_tx, command_rx] = realtime::make_channel<RealtimeCommand>();
        auto [event_tx, event_rx] = realtime::make_channel<RealtimeEvent>();
        commands = std::move(command_tx);
        events_ = std::move(event_rx);
        events_.set_notify(&context_, [this] {
            while (auto event = events_.try_recv()) events.push_back(std::move(*event));
        });
        realtime::pusher::SessionOptions options;
        options.clock = clock;
        options.pick_start = [](std::size_t) { return std::size_t{0}; };
        auto script = auth;
        realtime::pusher::ChannelAuthorizer authorizer = [script](std::string socket_id, std::string channel) {
            return scripted_auth(script, std::move(socket_id), std::move(channel));
        };
        running_ = true;
        drive(url.empty() ? server_.app_url() : url, std::move(authorizer), std::move(command_rx), std::move(event_tx),
              std::move(options));
    }

    void stop() {
        if (!running_) return;
        commands.reset();
        spin_until([this] { return !running_; });
    }

    void send(RealtimeCommand command) { commands.send(std::move(command)); }

    // Waits (in real time) until `count` events of kind T have arrived in all.
    template <class T>
    bool wait_for(std::size_t count = 1, int timeout_ms = 5000) {
        return spin_until([&] { return this->count<T>() >= count; }, timeout_ms);
    }
    template <class T>
    std::size_t count() const {
        std::size_t n = 0;
        for (const auto& e : events) n += e.is<T>() ? 1 : 0;
        return n;
    }
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& e : events) {
            if (auto* v = e.as<T>()) out.push_back(*v);
        }
        return out;
    }
    // The time until the earliest pending alarm of the session.
    std::optional<realtime::Duration> next_alarm_in() const {
        auto at = clock->next_alarm();
        if (!at) return std::nullopt;
        return std::chrono::duration_cast<realtime::Duration>(*at - clock->now());
    }
    void advance(realtime::Duration by) {
        clock->advance(by);
        settle(30);
    }

    std::shared_ptr<AuthScript> auth;
    std::shared_ptr<realtime::ManualClock> clock;
    realtime::Sender<RealtimeCommand> commands;
    std::vector<RealtimeEvent> events;
    bool running() const { return running_; }

private:
    QCoro::Task<> drive(std::string url, realtime::pusher::ChannelAuthorizer authorizer,
                        realtime::pusher::CommandReceiver commands, realtime::pusher::EventSender events,
                        realtime::pusher::SessionOptions options) {
        co_await realtime::pusher::run(std::move(url), std::move(authorizer), std::move(commands), std::move(events),
                                       std::move(options));
        running_ = false;
    }

    test_support::PusherServer& server_;
    QObject context_;
    realtime::Receiver<RealtimeEvent> events_;
    bool running_ = false;
};

}  // namespace realtime_test
