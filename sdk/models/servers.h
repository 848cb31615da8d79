#pragma once

// The SSH servers of a project and the body that creates or changes one.

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/instant.h"
#include "sdk/json_document.h"
#include "sdk/record_table.h"
#include "sdk/result.h"

namespace sdk {

struct SshServer {
    std::string id;
    std::string name;
    std::string host;
    std::int64_t port = 0;
    std::string username;
    std::string address;
    std::string ssh_public_key;
    std::string setup_script_url;
    bool is_verified = false;
    std::optional<std::string> host_key_fingerprint;
    bool is_checking = false;
    std::optional<std::string> check_status;  // free text
    std::optional<std::string> check_output;
    std::optional<Instant> checked_at;
    bool is_reachable = false;
    std::optional<std::string> last_error;

    using R = SshServer;
    static constexpr auto json_record = sdk::record("SshServer",
        sdk::required("id", &R::id),
        sdk::required("name", &R::name),
        sdk::required("host", &R::host),
        sdk::required("port", &R::port),
        sdk::required("username", &R::username),
        sdk::required("address", &R::address),
        sdk::required("ssh_public_key", &R::ssh_public_key),
        sdk::required("setup_script_url", &R::setup_script_url),
        sdk::required("is_verified", &R::is_verified),
        sdk::optional("host_key_fingerprint", &R::host_key_fingerprint),
        sdk::required("is_checking", &R::is_checking),
        sdk::optional("check_status", &R::check_status),
        sdk::optional("check_output", &R::check_output),
        sdk::optional("checked_at", &R::checked_at),
        sdk::required("is_reachable", &R::is_reachable),
        sdk::optional("last_error", &R::last_error));

    // The member `key` of an answer as a server; an absent member reads as null.
    static Result<SshServer> from_member(const Result<JsonDocument>& answer, std::string_view key) {
        return sdk::from_member<SshServer>(answer, key);
    }
    bool operator==(const R&) const = default;
};

// Body of creating and of changing a server: all four members, always.
struct SaveServerRequest {
    std::string name;
    std::string host;
    std::int64_t port = 22;
    std::string username;

    using R = SaveServerRequest;
    static constexpr auto json_record = sdk::record("SaveServerRequest",
        sdk::required("name", &R::name),
        sdk::required("host", &R::host),
        sdk::required("port", &R::port),
        sdk::required("username", &R::username));
};

// Read and written by sdk/models/servers.cpp.
VURO_SDK_EXTERN_CODEC(SshServer)
VURO_SDK_EXTERN_CODEC(SaveServerRequest)

}  // namespace sdk
