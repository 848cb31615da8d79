#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sdk/json.h"

namespace sdk {

// The API client's error. Exactly three kinds, in this order.
class Error {
public:
    // No usable answer: the request could not be built, the connection, TLS or name lookup
    // failed, a time-out expired, or the body could not be read.
    struct Connection {
        std::string detail;  // the HTTP client's description of the failure
    };
    // An answer whose status is outside 200..299.
    struct Api {
        std::uint16_t status = 0;
        std::string message;
        std::map<std::string, std::vector<std::string>> errors;  // ordered by key
        Json body;
    };
    // A successful answer that does not fit the record read from it.
    struct Decode {
        std::string detail;  // the record reader's description of the failure
    };

    Error(Connection c) : value_(std::move(c)) {}
    Error(Api a) : value_(std::move(a)) {}
    Error(Decode d) : value_(std::move(d)) {}

    static Error connection(std::string detail) { return Error(Connection{std::move(detail)}); }
    static Error decode(std::string detail) { return Error(Decode{std::move(detail)}); }
    // The Api error of a non-2xx answer: "message" and "errors" are read from an object body
    // (a missing or odd-shaped message gives "The server answered with status <status text>.";
    // an odd-shaped "errors" gives no entries); the body is kept as it is.
    static Error api(std::uint16_t status, Json body);

    bool is_connection() const { return std::holds_alternative<Connection>(value_); }
    bool is_api() const { return std::holds_alternative<Api>(value_); }
    bool is_decode() const { return std::holds_alternative<Decode>(value_); }

    const Connection* as_connection() const { return std::get_if<Connection>(&value_); }
    const Api* as_api() const { return std::get_if<Api>(&value_); }
    const Decode* as_decode() const { return std::get_if<Decode>(&value_); }

    // The HTTP status of an Api error, or nothing.
    std::optional<std::uint16_t> status() const;

    // The text shown to people and in report lines:
    //   Connection: "connection: <detail>"
    //   Api:        "<status> <reason phrase>: <message>"
    //   Decode:     "decode: <detail>"
    std::string to_string() const;

    // The debug form, naming the kind: Connection("…"), Api { status: …, message: …, … }, Decode("…").
    std::string debug_string() const;

    // What to show for a failed call: the first message of the first non-empty errors entry
    // (ascending by name), else the message; nothing for Connection and Decode.
    std::optional<std::string_view> user_message() const;

    const std::variant<Connection, Api, Decode>& value() const { return value_; }

private:
    std::variant<Connection, Api, Decode> value_;
};

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view reason_phrase(std::uint16_t status);

// A status as text: the number, a space and its reason phrase ("404 Not Found").
std::string status_text(std::uint16_t status);

}  // namespace sdk
