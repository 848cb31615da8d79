/*
 * Accepts WebSocket connections on the loopback address and plays the server side of the Pusher
 * protocol to them, with flags set by the test steering its answers. A new socket becomes a Client
 * record that stays in clients_ until the server object goes, even after the socket closes. Its
 * text frames reach on_text, which records them and then answers, subscribes, unsubscribes or
 * relays. A client's channels and presence_user and the shared presence_ table have to change
 * together, which subscribe and unsubscribe see to. Connections and frames arrive as Qt signals,
 * so the event loop must run for them to be handled.
 */
#include "support/pusher_server.h"

#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QWebSocket>

namespace test_support {

PusherServer::PusherServer(std::string key, std::string secret, QObject* parent)
    : QObject(parent),
      key_(std::move(key)),
      secret_(std::move(secret)),
      server_(QStringLiteral("vuro-test-pusher"), QWebSocketServer::NonSecureMode) {
    connect(&server_, &QWebSocketServer::newConnection, this, &PusherServer::on_new_connection);
}

// Cuts the signal connections before abort(), because the disconnected handler would otherwise run
// during destruction, changing client records and emitting client_disconnected.
PusherServer::~PusherServer() {
    for (auto& client : clients_) {
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
            delete client->socket.data();
        }
    }
}

bool PusherServer::listen(quint16 port) {
    if (!server_.listen(QHostAddress::LocalHost, port)) return false;
    // Read back from the server because with port 0 the system picks the number. After a failed
    // listen port_ keeps its earlier value.
    port_ = server_.serverPort();
    return true;
}

void PusherServer::stop_listening() { server_.close(); }

std::string PusherServer::origin() const { return "ws://127.0.0.1:" + std::to_string(port_); }

std::string PusherServer::app_url() const {
    return origin() + "/app/" + key_ + "?protocol=7&client=vuro-desktop&version=1.0";
}

std::string PusherServer::signature(const std::string& socket_id, const std::string& channel,
                                    const std::string& channel_data) const {
    // For socket "1001.777001" and channel "private-a" the signed text is "1001.777001:private-a";
    // a presence channel adds a colon and its channel data. Empty data adds no colon, so the
    // default argument gives the private form.
    std::string text = socket_id + ":" + channel;
    if (!channel_data.empty()) text += ":" + channel_data;
    const auto mac = QMessageAuthenticationCode::hash(QByteArray::fromStdString(text),
                                                      QByteArray::fromStdString(secret_),
                                                      QCryptographicHash::Sha256);
    return key_ + ":" + mac.toHex().toStdString();
}

sdk::Json PusherServer::auth_reply(const std::string& socket_id, const std::string& channel,
                                   const std::string& user_id, const sdk::Json& user_info) const {
    sdk::Json reply = sdk::Json::object();
    if (channel.starts_with("presence-")) {
        sdk::Json member = sdk::Json::object();
        member["user_id"] = user_id;
        member["user_info"] = user_info;
        // Dumped once, and the same string is both signed and returned. subscribe hashes
        // channel_data as the client sends it back, so a second serialisation that differed by one
        // byte would fail the check.
        const auto channel_data = member.dump();
        reply["auth"] = signature(socket_id, channel, channel_data);
        reply["channel_data"] = channel_data;
    } else {
        reply["auth"] = signature(socket_id, channel);
    }
    return reply;
}

void PusherServer::on_new_connection() {
    while (auto* socket = server_.nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        client->id = next_connection_++;
        client->socket = socket;
        // The first connection, id 1, gets "1001.777001".
        client->socket_id = std::to_string(1000 + client->id) + "." + std::to_string(777000 + client->id);
        request_urls_.push_back(socket->requestUrl().toString().toStdString());
        const int id = client->id;
        // Stays valid when clients_ grows, as the vector moves only the unique_ptrs and not the
        // records. The handlers below capture the id instead and look the record up through find.
        Client* raw = client.get();
        clients_.push_back(std::move(client));
        socket->setParent(this);

        connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString& text) {
            if (auto* c = find(id)) on_text(*c, text);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, id] {
            if (auto* c = find(id)) {
                // Leaves the channels first, so that other presence members hear of it. The socket
                // goes by deleteLater because this runs inside its own signal, and the null
                // pointer makes send and open_connections pass the record over.
                leave_all(*c);
                if (c->socket) c->socket->deleteLater();
                c->socket = nullptr;
            }
            Q_EMIT client_disconnected(id);
        });
        // Emitted before the flags below are read, so a directly connected slot can still change
        // how this very connection is treated.
        Q_EMIT client_connected(id);

        if (close_on_open_) {
            socket->close();
            continue;
        }
        const auto path = socket->requestUrl().path().toStdString();
        // Only the path is compared; the query with protocol, client and version is not checked.
        if (path != "/app/" + key_) {
            send_error(*raw, "Could not find app by key", 4001);
            socket->close();
            continue;
        }
        if (send_established_) {
            sdk::Json data = sdk::Json::object();
            data["socket_id"] = raw->socket_id;
            if (activity_timeout_) data["activity_timeout"] = *activity_timeout_;
            // The data member is a string holding JSON, not a nested object, hence the dump inside
            // the frame.
            send(*raw, sdk::Json{{"event", "pusher:connection_established"}, {"data", data.dump()}});
        }
    }
}

void PusherServer::on_text(Client& client, const QString& text) {
    // With exceptions off, bad text gives a discarded value, which is turned into null. It is
    // recorded before any check, so malformed frames show up in received_ too.
    auto frame = sdk::Json::parse(text.toStdString(), nullptr, false);
    if (frame.is_discarded()) frame = nullptr;
    received_.push_back({client.id, frame});
    std::string event;
    if (frame.is_object() && frame.contains("event") && frame["event"].is_string()) event = frame["event"].get<std::string>();
    // Comes after the recording, so a slot can already find the frame, and before any reply is
    // sent. The name is empty when the frame has no textual event.
    Q_EMIT frame_received(client.id, QString::fromStdString(event));
    if (!frame.is_object()) return;

    sdk::Json data = frame.contains("data") ? frame["data"] : sdk::Json(nullptr);
    // Clients may send data as an object or as a string of JSON; both end up as the object here. A
    // string that does not parse stays a string, which subscribe answers with an error and
    // unsubscribe ignores.
    if (data.is_string()) {
        auto parsed = sdk::Json::parse(data.get<std::string>(), nullptr, false);
        if (!parsed.is_discarded()) data = parsed;
    }
    if (event == "pusher:ping") {
        if (answer_pings_) send(client, sdk::Json{{"event", "pusher:pong"}, {"data", "{}"}});
    } else if (event == "pusher:subscribe") {
        subscribe(client, data);
    } else if (event == "pusher:unsubscribe") {
        if (data.is_object() && data.contains("channel") && data["channel"].is_string()) {
            unsubscribe(client, data["channel"].get<std::string>());
        }
    } else if (event.starts_with("client-")) {
        // A missing channel becomes an empty name, which fails the prefix test below and so gets
        // the first error.
        const auto channel = frame.contains("channel") && frame["channel"].is_string()
                                 ? frame["channel"].get<std::string>()
                                 : std::string();
        if (!(channel.starts_with("private-") || channel.starts_with("presence-"))) {
            send_error(client, "Client event rejected - only supported on private and presence channels", 4301);
            return;
        }
        if (!client.channels.contains(channel)) {
            send_error(client, "Client event rejected - not subscribed to " + channel, 4301);
            return;
        }
        sdk::Json relayed = sdk::Json::object();
        relayed["event"] = event;
        relayed["channel"] = channel;
        // Takes the frame's own data and not the decoded copy, so receivers get it in the form the
        // sender chose.
        relayed["data"] = frame.contains("data") ? frame["data"] : sdk::Json(nullptr);
        // Only presence subscriptions have an entry here, so events on private channels carry no
        // user_id.
        if (auto it = client.presence_user.find(channel); it != client.presence_user.end()) {
            relayed["user_id"] = it->second;
        }
        for (auto& other : clients_) {
            if (other.get() != &client && other->socket && other->channels.contains(channel)) send(*other, relayed);
        }
    }
}

void PusherServer::subscribe(Client& client, const sdk::Json& data) {
    if (!data.is_object() || !data.contains("channel") || !data["channel"].is_string()) {
        send_error(client, "Invalid subscribe data", std::nullopt);
        return;
    }
    const auto channel = data["channel"].get<std::string>();
    std::string channel_data;
    if (data.contains("channel_data") && data["channel_data"].is_string()) channel_data = data["channel_data"].get<std::string>();
    const bool is_presence = channel.starts_with("presence-");
    if (channel.starts_with("private-") || is_presence) {
        const auto auth = data.contains("auth") && data["auth"].is_string() ? data["auth"].get<std::string>() : "";
        // The signature covers this connection's socket_id, so one made for another connection is
        // refused. On a private channel any channel_data sent is left out of the check.
        if (auth != signature(client.socket_id, channel, is_presence ? channel_data : std::string())) {
            send_error(client, "Invalid signature: Expected HMAC SHA256 hex digest of " + client.socket_id + ":" + channel,
                       std::nullopt);
            return;
        }
    }
    // A repeated subscribe gets no reply. Going on would count the connection twice in presence_,
    // while unsubscribe takes off only one, and the member would never leave.
    if (client.channels.contains(channel)) return;
    client.channels.insert(channel);
    sdk::Json succeeded_data = sdk::Json::object();
    if (is_presence) {
        auto member = sdk::Json::parse(channel_data, nullptr, false);
        std::string user_id;
        sdk::Json user_info = nullptr;
        if (member.is_object() && member.contains("user_id")) {
            // Ids are map keys and so must be text: a numeric 7 becomes "7".
            user_id = member["user_id"].is_string() ? member["user_id"].get<std::string>() : member["user_id"].dump();
            if (member.contains("user_info")) user_info = member["user_info"];
        }
        client.presence_user[channel] = user_id;
        auto& members = presence_[channel];
        auto& entry = members[user_id];
        // A missing entry is created with count 0, so zero means the user is new to the channel. A
        // second connection of the same user raises the count from 1 to 2 and announces nothing,
        // though its user_info replaces the first.
        const bool is_new = entry.second == 0;
        entry.first = user_info;
        entry.second += 1;
        sdk::Json ids = sdk::Json::array();
        sdk::Json hash = sdk::Json::object();
        for (const auto& [id, value] : members) {
            ids.push_back(id);
            hash[id] = value.first;
        }
        // The subscriber is already in the list, and count is the number of users, not of
        // connections.
        succeeded_data["presence"] = sdk::Json{{"ids", ids}, {"hash", hash}, {"count", members.size()}};
        if (is_new) {
            sdk::Json added = sdk::Json::object();
            added["user_id"] = user_id;
            added["user_info"] = user_info;
            for (auto& other : clients_) {
                if (other.get() != &client && other->socket && other->channels.contains(channel)) {
                    send(*other, sdk::Json{{"event", "pusher_internal:member_added"}, {"channel", channel},
                                           {"data", added.dump()}});
                }
            }
        }
    }
    send(client, sdk::Json{{"event", "pusher_internal:subscription_succeeded"}, {"channel", channel},
                           {"data", succeeded_data.dump()}});
}

// Takes the connection off the channel and tells the others only when the user's last connection
// leaves. With two connections the count goes from 2 to 1 and nothing is sent; the next one brings
// it to 0, drops the entry and sends member_removed.
void PusherServer::unsubscribe(Client& client, const std::string& channel) {
    if (!client.channels.erase(channel)) return;
    const auto user = client.presence_user.find(channel);
    if (user == client.presence_user.end()) return;
    // Copied because the erase on the next line destroys the string the iterator points to.
    const auto user_id = user->second;
    client.presence_user.erase(user);
    auto& members = presence_[channel];
    auto entry = members.find(user_id);
    if (entry == members.end()) return;
    if (--entry->second.second > 0) return;
    members.erase(entry);
    sdk::Json removed = sdk::Json::object();
    removed["user_id"] = user_id;
    for (auto& other : clients_) {
        if (other.get() != &client && other->socket && other->channels.contains(channel)) {
            send(*other, sdk::Json{{"event", "pusher_internal:member_removed"}, {"channel", channel},
                                   {"data", removed.dump()}});
        }
    }
}

void PusherServer::leave_all(Client& client) {
    // Iterates over a copy, since unsubscribe erases from client.channels and would invalidate
    // both the loop and the name passed to it.
    const auto channels = client.channels;
    for (const auto& channel : channels) unsubscribe(client, channel);
}

void PusherServer::send(Client& client, const sdk::Json& frame) {
    if (!client.socket) return;
    client.socket->sendTextMessage(QString::fromStdString(frame.dump()));
}

void PusherServer::send_error(Client& client, const std::string& message, std::optional<int> code) {
    sdk::Json data = sdk::Json::object();
    // Unlike the other protocol frames built here with content, data goes out as an object and not
    // as a string; without a code the member is null.
    data["code"] = code ? sdk::Json(*code) : sdk::Json(nullptr);
    data["message"] = message;
    send(client, sdk::Json{{"event", "pusher:error"}, {"data", data}});
}

void PusherServer::trigger(const std::string& channel, const std::string& event, const sdk::Json& data) {
    for (auto& client : clients_) {
        if (client->socket && client->channels.contains(channel)) {
            send(*client, sdk::Json{{"event", event}, {"channel", channel}, {"data", data.dump()}});
        }
    }
}

void PusherServer::send_raw(int connection, const std::string& text) {
    if (auto* client = find(connection); client && client->socket) {
        // Bypasses the JSON type, so a test can put malformed text on the wire. Unknown or closed
        // connections are ignored.
        client->socket->sendTextMessage(QString::fromStdString(text));
    }
}

void PusherServer::drop_all() {
    for (auto& client : clients_) {
        // The disconnected handler may run inside abort(); it clears the record's socket but
        // leaves clients_ at its size, so the loop stays valid.
        if (client->socket) client->socket->abort();
    }
}

int PusherServer::open_connections() const {
    int open = 0;
    for (const auto& client : clients_) open += client->socket ? 1 : 0;
    return open;
}

std::string PusherServer::socket_id(int connection) const {
    // Still answers for a closed connection, as its record is kept; an unknown number gives an
    // empty string.
    const auto* client = find(connection);
    return client ? client->socket_id : std::string();
}

std::vector<PusherServer::Received> PusherServer::received(const std::string& event) const {
    std::vector<Received> out;
    for (const auto& r : received_) {
        // The order matters: value() throws on anything but an object, and the const lookup that
        // follows needs the key to exist.
        if (r.frame.is_object() && r.frame.value("event", sdk::Json()).is_string() &&
            r.frame["event"].get<std::string>() == event) {
            out.push_back(r);
        }
    }
    return out;
}

std::set<std::string> PusherServer::subscriptions(int connection) const {
    const auto* client = find(connection);
    return client ? client->channels : std::set<std::string>{};
}

PusherServer::Client* PusherServer::find(int connection) {
    for (auto& client : clients_) {
        if (client->id == connection) return client.get();
    }
    return nullptr;
}

const PusherServer::Client* PusherServer::find(int connection) const {
    for (const auto& client : clients_) {
        if (client->id == connection) return client.get();
    }
    return nullptr;
}

}  // namespace test_support
