#pragma once

#include <map>
#include <string>
#include <variant>

#include "sdk/json.h"

namespace realtime {

// What the hub asks of the connection. Event names of client events are given without the
// "client-" prefix; the session adds it on the wire.
struct RealtimeCommand {
    struct Subscribe {
        std::string channel;
        bool operator==(const Subscribe&) const = default;
    };
    struct Unsubscribe {
        std::string channel;
        bool operator==(const Unsubscribe&) const = default;
    };
    struct Trigger {
        std::string channel;
        std::string event;
        sdk::Json data;
        bool operator==(const Trigger&) const = default;
    };
    using Value = std::variant<Subscribe, Unsubscribe, Trigger>;

    Value value;

    RealtimeCommand(Subscribe s) : value(std::move(s)) {}
    RealtimeCommand(Unsubscribe u) : value(std::move(u)) {}
    RealtimeCommand(Trigger t) : value(std::move(t)) {}
    bool operator==(const RealtimeCommand&) const = default;
};

// A presence channel's members: user id to that member's user info (null when none was sent),
// ordered by user id byte for byte.
using MemberMap = std::map<std::string, sdk::Json>;

// What the connection reports to the hub, and the hub re-emits to every subscriber.
struct RealtimeEvent {
    // A frame on a channel. `event` is exactly as received: client events keep "client-".
    struct Message {
        std::string channel;
        std::string event;
        sdk::Json data;
        bool operator==(const Message&) const = default;
    };
    // A channel's whole current member map (empty for channels without presence).
    struct Members {
        std::string channel;
        MemberMap members;
        bool operator==(const Members&) const = default;
    };
    struct Connected {
        std::string socket_id;
        bool operator==(const Connected&) const = default;
    };
    // After a reconnection, once the channels joined before are confirmed again (or 10 s).
    struct Resynced {
        bool operator==(const Resynced&) const = default;
    };
    struct Disconnected {
        bool operator==(const Disconnected&) const = default;
    };
    using Value = std::variant<Message, Members, Connected, Resynced, Disconnected>;

    Value value;

    RealtimeEvent(Message m) : value(std::move(m)) {}
    RealtimeEvent(Members m) : value(std::move(m)) {}
    RealtimeEvent(Connected c) : value(std::move(c)) {}
    RealtimeEvent(Resynced r) : value(r) {}
    RealtimeEvent(Disconnected d) : value(d) {}
    bool operator==(const RealtimeEvent&) const = default;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
};

// One line for logs and test failures, e.g. Message(deploys, DeployStarted, {"a":1}).
std::string to_string(const RealtimeEvent& event);
std::string to_string(const RealtimeCommand& command);

}  // namespace realtime
