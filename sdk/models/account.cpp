#include "sdk/models/account.h"

namespace sdk {

Result<std::vector<SettingsTokensIndexResult>> SettingsTokensIndexResult::list_from_member(
    Result<JsonDocument> answer, std::string_view key) {
    return sdk::from_member<std::vector<SettingsTokensIndexResult>>(std::move(answer), key);
}

}  // namespace sdk
