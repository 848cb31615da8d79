#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWebSocketServer>

#include "sdk/json.h"

class QWebSocket;

namespace test_support {

// A local server of the Pusher protocol, version 7, on 127.0.0.1 for the realtime tests:
// connection established with a socket id and an activity timeout, ping and pong, public,
// private and presence channels (signatures checked with HMAC-SHA256 under a test secret),
// member events, client events relayed to the channel's other subscribers, and server events
// pushed by the test. Every frame a client sends is recorded.
class PusherServer final : public QObject {
    Q_OBJECT
public:
    struct Received {
        int connection = 0;  // 1 for the first connection accepted, and so on
        sdk::Json frame;     // null when the text was not JSON
    };

    explicit PusherServer(std::string key = "test-key", std::string secret = "test-secret",
                          QObject* parent = nullptr);
    ~PusherServer() override;

    // Listens on 127.0.0.1 (on `port`, or any free port when 0).
    bool listen(quint16 port = 0);
    // Stops listening (new connections are refused) and keeps the open ones.
    void stop_listening();
    quint16 port() const { return port_; }
    const std::string& key() const { return key_; }
    const std::string& secret() const { return secret_; }
    // "ws://127.0.0.1:<port>"
    std::string origin() const;
    // The full address a client opens: origin, "/app/", key and the protocol query.
    std::string app_url() const;

    // The "auth" value for a socket and channel ("<key>:<hex signature>").
    std::string signature(const std::string& socket_id, const std::string& channel,
                          const std::string& channel_data = {}) const;
    // What a broadcasting auth endpoint answers: {"auth": …} and for presence channels
    // {"auth": …, "channel_data": "{\"user_id\":…,\"user_info\":…}"}.
    sdk::Json auth_reply(const std::string& socket_id, const std::string& channel,
                         const std::string& user_id = "1", const sdk::Json& user_info = nullptr) const;

    // Behaviour of new and open connections.
    // The data member "activity_timeout" of connection_established (nothing leaves it out).
    void set_activity_timeout(std::optional<sdk::Json> value) { activity_timeout_ = std::move(value); }
    void set_send_established(bool on) { send_established_ = on; }
    void set_answer_pings(bool on) { answer_pings_ = on; }
    // Close each new connection right after its opening handshake.
    void set_close_on_open(bool on) { close_on_open_ = on; }

    // Pushes a server event to every subscriber of the channel (data as a JSON string, as the
    // service sends it).
    void trigger(const std::string& channel, const std::string& event, const sdk::Json& data);
    // Sends text as it stands on one connection (1-based, as in Received).
    void send_raw(int connection, const std::string& text);
    // Closes every open connection.
    void drop_all();

    int connections_accepted() const { return next_connection_ - 1; }
    int open_connections() const;
    std::string socket_id(int connection) const;
    std::vector<std::string> request_urls() const { return request_urls_; }
    std::vector<Received> received() const { return received_; }
    // The received frames whose event is `event`, in order.
    std::vector<Received> received(const std::string& event) const;
    // Channels a connection is subscribed to now.
    std::set<std::string> subscriptions(int connection) const;

Q_SIGNALS:
    void frame_received(int connection, const QString& event);
    void client_connected(int connection);
    void client_disconnected(int connection);

private:
    struct Client {
        int id = 0;
        QPointer<QWebSocket> socket;
        std::string socket_id;
        std::set<std::string> channels;
        std::map<std::string, std::string> presence_user;  // channel -> user id
    };

    void on_new_connection();
    void on_text(Client& client, const QString& text);
    void subscribe(Client& client, const sdk::Json& data);
    void unsubscribe(Client& client, const std::string& channel);
    void leave_all(Client& client);
    void send(Client& client, const sdk::Json& frame);
    void send_error(Client& client, const std::string& message, std::optional<int> code);
    Client* find(int connection);
    const Client* find(int connection) const;

    std::string key_;
    std::string secret_;
    QWebSocketServer server_;
    quint16 port_ = 0;
    std::optional<sdk::Json> activity_timeout_ = sdk::Json(120);
    bool send_established_ = true;
    bool answer_pings_ = true;
    bool close_on_open_ = false;
    int next_connection_ = 1;
    std::vector<std::unique_ptr<Client>> clients_;
    // Presence members: channel -> user id -> (info, number of connections of that user)
    std::map<std::string, std::map<std::string, std::pair<sdk::Json, int>>> presence_;
    std::vector<std::string> request_urls_;
    std::vector<Received> received_;
};

}  // namespace test_support
