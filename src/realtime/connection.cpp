/*
 * Finds the realtime server and then runs one Pusher session on it. connect calls the lookup in a
 * loop, sleeping for lookup_delay between failures; a good reply goes through ws_url and into
 * pusher::run, which takes over the command and event ends until the task finishes. While connect
 * itself waits, one Notifier serves both the alarm and the command channel.
 */
#include "realtime/connection.h"

#include <QObject>

#include "report.h"

namespace realtime {

std::string ws_url(const std::string& key, const std::optional<std::string>& url, std::string_view origin) {
    std::string base = url ? *url : std::string(origin);
    if (const auto at = base.find("https://"); at != std::string::npos) base.replace(at, 8, "wss://");
    if (const auto at = base.find("http://"); at != std::string::npos) base.replace(at, 7, "ws://");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/app/" + key + "?protocol=7&client=vuro-desktop&version=1.0";
}

Duration lookup_delay(std::uint32_t failures) {
    Duration wait = std::chrono::seconds(2);
    // Stopping at 60 s keeps a large count from overflowing the value; failures = 5 doubles to 64
    // s, which the min cuts to 60.
    for (std::uint32_t i = 0; i < failures && wait < std::chrono::seconds(60); ++i) wait *= 2;
    return std::min<Duration>(wait, std::chrono::seconds(60));
}

QCoro::Task<> connect(ServerLookup lookup, pusher::ChannelAuthorizer authorizer, pusher::EventSender events,
                      pusher::CommandReceiver commands, ConnectOptions options) {
    if (!options.clock) options.clock = Clock::system();
    QObject context;
    Notifier wake(&context);
    // The hub letting go of this connection (a new session) also ends the lookup loop.
    commands.set_notify(&context, [&wake] { wake.notify(); });
    struct ForgetContext {
        pusher::CommandReceiver& commands;
        ~ForgetContext() { commands.set_notify(nullptr, nullptr); }
    } forget{commands};
    std::uint32_t failures = 0;
    while (true) {
        auto reply = co_await lookup();
        // The hub may have closed the channel while the lookup ran, so even a good reply is
        // dropped then.
        if (commands.finished()) co_return;
        if (reply) {
            const auto url = ws_url(reply->key, reply->url, options.origin ? options.origin() : std::string());
            auto session = std::move(options.session);
            session.clock = options.clock;
            co_await pusher::run(url, std::move(authorizer), std::move(commands), std::move(events), std::move(session));
            co_return;
        }
        if (reply.error().status() == 401) {
            report::report_failure("find the realtime server", reply.error());
            co_return;
        }
        const auto until = options.clock->now() + lookup_delay(failures++);
        // The alarm must stay in scope through the wait, since dropping it cancels it; commands
        // wake the loop too, hence the re-check of the time.
        auto alarm = options.clock->alarm(until, &context, [&wake] { wake.notify(); });
        while (options.clock->now() < until && !commands.finished()) co_await wake.wait();
        if (commands.finished()) co_return;
    }
}

}  // namespace realtime
