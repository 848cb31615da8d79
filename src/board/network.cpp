#include "board/network.h"

#include "board/model.h"
#include "bridge.h"
#include "realtime/hub.h"

namespace board {

namespace {

QCoro::Task<Reply> send_request(std::shared_ptr<sdk::ApiClient> client, Request request) {
    auto reply = co_await client->send(std::move(request.method), std::move(request.path), std::move(request.query),
                                       std::move(request.body));
    co_return reply;
}

class ApiNetwork final : public Network {
public:
    explicit ApiNetwork(std::shared_ptr<sdk::ApiClient> client) : client_(std::move(client)) {}

    void send(Request request, QObject* owner, std::function<void(Reply)> done) override {
        bridge::spawn_for(
            owner, [client = client_, request = std::move(request)] { return send_request(client, request); },
            [done = std::move(done)](QObject&, Reply reply) { done(std::move(reply)); });
    }

private:
    std::shared_ptr<sdk::ApiClient> client_;
};

class RealtimeHub final : public Hub {
public:
    explicit RealtimeHub(realtime::Realtime& hub) : hub_(&hub) {}

    void subscribe(const std::string& channel) override {
        if (hub_) hub_->subscribe(channel);
    }
    void unsubscribe(const std::string& channel) override {
        if (hub_) hub_->unsubscribe(channel);
    }
    void trigger(const std::string& channel, const std::string& event, sdk::Json data) override {
        if (hub_) hub_->trigger(channel, event, std::move(data));
    }
    QMetaObject::Connection follow(QObject* receiver,
                                   std::function<void(const realtime::RealtimeEvent&)> handler) override {
        if (!hub_) return {};
        return QObject::connect(hub_, &realtime::Realtime::event, receiver, std::move(handler));
    }

private:
    QPointer<realtime::Realtime> hub_;
};

}  // namespace

std::shared_ptr<Network> api_network(std::shared_ptr<sdk::ApiClient> client) {
    return std::make_shared<ApiNetwork>(std::move(client));
}

std::shared_ptr<Hub> realtime_hub(realtime::Realtime& hub) { return std::make_shared<RealtimeHub>(hub); }

}  // namespace board
