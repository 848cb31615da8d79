#pragma once

// Records of the signed-in user's account: its API tokens (the sessions list and the sign-out).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/json_document.h"
#include "sdk/record.h"
#include "sdk/result.h"

namespace sdk {

// One API token of the account, an element of the answer to GET /settings/tokens.
struct SettingsTokensIndexResult {
    std::int64_t id = 0;  // a number, unlike most ids; written in decimal into paths
    std::string name;
    bool is_current = false;  // the token that made the listing request
    std::optional<std::string> created_at;    // the service's text, not parsed
    std::optional<std::string> last_used_at;
    std::optional<std::string> expires_at;

    static constexpr auto json_record = sdk::record("SettingsTokensIndexResult",
        sdk::required("id", &SettingsTokensIndexResult::id),
        sdk::required("name", &SettingsTokensIndexResult::name),
        sdk::required("is_current", &SettingsTokensIndexResult::is_current),
        sdk::optional("created_at", &SettingsTokensIndexResult::created_at),
        sdk::optional("last_used_at", &SettingsTokensIndexResult::last_used_at),
        sdk::optional("expires_at", &SettingsTokensIndexResult::expires_at));

    // The member `key` of an answer as a list of tokens; an absent member reads as null.
    static Result<std::vector<SettingsTokensIndexResult>> list_from_member(Result<JsonDocument> answer,
                                                                           std::string_view key);

    bool operator==(const SettingsTokensIndexResult&) const = default;
};

}  // namespace sdk
