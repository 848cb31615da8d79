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
};

// Read and written by sdk/models/servers.cpp.
VURO_SDK_EXTERN_CODEC(SshServer)
VURO_SDK_EXTERN_CODEC(SaveServerRequest)

}  // namespace sdk
