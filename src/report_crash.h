#pragma once

// The crash-report client: Sentry-protocol envelopes sent over HTTP(S) from a worker thread of
// its own. report.h is the public face; this header is for report.cpp and the tests.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/json.h"

namespace report::crash {

// A parsed DSN: <scheme>://<public_key>[:<secret>]@<host>[:<port>]<path>/<project_id>
struct Dsn {
    std::string scheme;  // "http" or "https"
    std::string public_key;
    std::string host;
    int port = 0;
    std::string path;  // "" or "/prefix", without the trailing slash
    std::string project_id;
    std::string text;  // as given

    // <scheme>://<host>[:<port>]<path>/api/<project_id>/envelope/
    std::string envelope_url() const;
    // The value of X-Sentry-Auth.
    std::string auth_header() const;
};

std::optional<Dsn> parse_dsn(std::string_view text);

// Sends the text as an error-level message event; nothing when reporting is off.
void capture_message(std::string text);

// The event body (the envelope's item) of a message or a fatal panic.
sdk::Json make_event(std::string_view level, std::string_view message, std::string_view release,
                     std::string_view environment);
// A whole envelope holding one event.
std::string make_envelope(const sdk::Json& event, std::string_view dsn);

// A fresh 32-hex-digit event id.
std::string new_event_id();

}  // namespace report::crash
