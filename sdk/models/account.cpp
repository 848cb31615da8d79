#include "sdk/models/account.h"

#include "sdk/record.h"

namespace sdk {

Result<std::vector<SettingsTokensIndexResult>> SettingsTokensIndexResult::list_from_member(
    Result<JsonDocument> answer, std::string_view key) {
    return sdk::from_member<std::vector<SettingsTokensIndexResult>>(std::move(answer), key);
}

}  // namespace sdk

namespace sdk {

VURO_SDK_CODEC(SettingsProfileShowResultProfile)
VURO_SDK_CODEC(SettingsProfileShowResultPendingChange)
VURO_SDK_CODEC(SettingsProfileShowResult)
VURO_SDK_CODEC(UpdateEmailRequest)
VURO_SDK_CODEC(UpdatePasswordRequest)
VURO_SDK_CODEC(UpdateAvatarRequest)
VURO_SDK_CODEC(ProfileUpdateRequest)
VURO_SDK_CODEC(UsernameChange)
VURO_SDK_CODEC(SettingsTokensIndexResult)
VURO_SDK_CODEC(SettingsAccountShowResult)
VURO_SDK_CODEC(AccountSettingsUpdate)
VURO_SDK_CODEC(SettingsNotificationsShowResultChannels)
VURO_SDK_CODEC(SettingsNotificationsShowResult)
VURO_SDK_CODEC(UpdateNotificationsRequest)
VURO_SDK_VALUE_CODEC(SettingsEmailUpdateResult)
VURO_SDK_VALUE_CODEC(SettingsPasswordUpdateResult)
VURO_SDK_VALUE_CODEC(SettingsUsernameUpdateResult)
VURO_SDK_VALUE_CODEC(AccountTheme)
VURO_SDK_VALUE_CODEC(AccountLocale)
VURO_SDK_VALUE_CODEC(NotificationEvent)

}  // namespace sdk
