/*
 * Ties the JSON member names of the account records to their struct fields, one constexpr table
 * per record, and has the codec macros at the end produce the readers and writers that the header
 * declares extern. The tables stand before the macros because a template specialization must be
 * declared before its first use. In these tables optional goes with std::optional fields and
 * required with plain ones, so changing a field's type in the header means changing its entry here
 * too. The string enums have no table; they go through the value codec macro instead.
 */
#include "sdk/models/account.h"

#include "sdk/record.h"

namespace sdk {

// The answer is taken by value and moved on, since a JsonDocument cannot be copied. The tokens own
// their strings, so the list stays valid after the document is gone.
Result<std::vector<SettingsTokensIndexResult>> SettingsTokensIndexResult::list_from_member(
    Result<JsonDocument> answer, std::string_view key) {
    return sdk::from_member<std::vector<SettingsTokensIndexResult>>(std::move(answer), key);
}

}  // namespace sdk

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<SettingsProfileShowResultProfile> = sdk::record("SettingsProfileShowResultProfile",
    sdk::optional("display_name", &SettingsProfileShowResultProfile::display_name),
    sdk::optional("username", &SettingsProfileShowResultProfile::username),
    sdk::optional("bio", &SettingsProfileShowResultProfile::bio),
    sdk::optional("color", &SettingsProfileShowResultProfile::color),
    sdk::required("email", &SettingsProfileShowResultProfile::email),
    sdk::optional("avatar_url", &SettingsProfileShowResultProfile::avatar_url));

template <>
constexpr auto record_table<SettingsProfileShowResultPendingChange> = sdk::record("SettingsProfileShowResultPendingChange",
    sdk::required("type", &SettingsProfileShowResultPendingChange::type),
    sdk::optional("value", &SettingsProfileShowResultPendingChange::value),
    sdk::optional("expires_at", &SettingsProfileShowResultPendingChange::expires_at));

// The profile and the pending changes are records with tables of their own above; a new member of
// either is added there, not here.
template <>
constexpr auto record_table<SettingsProfileShowResult> = sdk::record("SettingsProfileShowResult",
    sdk::required("profile", &SettingsProfileShowResult::profile),
    sdk::required("pending_changes", &SettingsProfileShowResult::pending_changes),
    sdk::required("email_confirmation", &SettingsProfileShowResult::email_confirmation),
    sdk::required("has_password", &SettingsProfileShowResult::has_password),
    sdk::required("colors", &SettingsProfileShowResult::colors));

template <>
constexpr auto record_table<UpdateEmailRequest> = sdk::record("UpdateEmailRequest",
    sdk::optional("current_password", &UpdateEmailRequest::current_password),
    sdk::required("email", &UpdateEmailRequest::email));

// The compiler cannot tell when a name is paired with the wrong field: password and
// password_confirmation are both std::string, so swapping their pointers would still build. They
// are two separate members, and the caller fills both.
template <>
constexpr auto record_table<UpdatePasswordRequest> = sdk::record("UpdatePasswordRequest",
    sdk::optional("current_password", &UpdatePasswordRequest::current_password),
    sdk::required("password", &UpdatePasswordRequest::password),
    sdk::required("password_confirmation", &UpdatePasswordRequest::password_confirmation));

template <>
constexpr auto record_table<UpdateAvatarRequest> = sdk::record("UpdateAvatarRequest",
    sdk::required("avatar", &UpdateAvatarRequest::avatar));

// display_name is a plain string here but optional in the profile that is read, so a caller that
// starts from a profile without one has to choose a value, even to change only the bio or the
// color.
template <>
constexpr auto record_table<ProfileUpdateRequest> = sdk::record("ProfileUpdateRequest",
    sdk::required("display_name", &ProfileUpdateRequest::display_name),
    sdk::optional("bio", &ProfileUpdateRequest::bio),
    sdk::optional("color", &ProfileUpdateRequest::color));

template <>
constexpr auto record_table<UsernameChange> = sdk::record("UsernameChange",
    sdk::optional("current_password", &UsernameChange::current_password),
    sdk::required("username", &UsernameChange::username));

// The element type of list_from_member. Equality covers every field, last_used_at included, so two
// listings of the same token compare unequal once that text differs.
template <>
constexpr auto record_table<SettingsTokensIndexResult> = sdk::record("SettingsTokensIndexResult",
    sdk::required("id", &SettingsTokensIndexResult::id),
    sdk::required("name", &SettingsTokensIndexResult::name),
    sdk::required("is_current", &SettingsTokensIndexResult::is_current),
    sdk::optional("created_at", &SettingsTokensIndexResult::created_at),
    sdk::optional("last_used_at", &SettingsTokensIndexResult::last_used_at),
    sdk::optional("expires_at", &SettingsTokensIndexResult::expires_at));

// locale and locales are different members: one optional string and a map. The map accepts both {}
// and [] as empty and is written back as {}. theme is kept as plain text here, while
// AccountSettingsUpdate takes an AccountTheme.
template <>
constexpr auto record_table<SettingsAccountShowResult> = sdk::record("SettingsAccountShowResult",
    sdk::optional("locale", &SettingsAccountShowResult::locale),
    sdk::required("theme", &SettingsAccountShowResult::theme),
    sdk::required("locales", &SettingsAccountShowResult::locales));

// Each member is optional, so a change of theme sets that field alone and leaves color_scheme and
// locale unset.
template <>
constexpr auto record_table<AccountSettingsUpdate> = sdk::record("AccountSettingsUpdate",
    sdk::optional("theme", &AccountSettingsUpdate::theme),
    sdk::optional("color_scheme", &AccountSettingsUpdate::color_scheme),
    sdk::optional("locale", &AccountSettingsUpdate::locale));

template <>
constexpr auto record_table<SettingsNotificationsShowResultChannels> = sdk::record("SettingsNotificationsShowResultChannels",
    sdk::required("desktop", &SettingsNotificationsShowResultChannels::desktop),
    sdk::required("mobile", &SettingsNotificationsShowResultChannels::mobile),
    sdk::required("email", &SettingsNotificationsShowResultChannels::email));

// Two members called email meet in this answer: the one here is a string, the one inside channels
// is a bool. The events are kept as wire names; NotificationEvent::from_name turns them into the
// type that UpdateNotificationsRequest takes.
template <>
constexpr auto record_table<SettingsNotificationsShowResult> = sdk::record("SettingsNotificationsShowResult",
    sdk::required("channels", &SettingsNotificationsShowResult::channels),
    sdk::required("events", &SettingsNotificationsShowResult::events),
    sdk::required("event_options", &SettingsNotificationsShowResult::event_options),
    sdk::required("email", &SettingsNotificationsShowResult::email));

// The names differ from those of the settings that are read: channels.desktop is changed through
// notify_desktop, and events through notification_events. An unset field is not the same as false
// or an empty list: notify_mobile set to false is a value, and so is a notification_events list
// with no elements.
template <>
constexpr auto record_table<UpdateNotificationsRequest> = sdk::record("UpdateNotificationsRequest",
    sdk::optional("notify_desktop", &UpdateNotificationsRequest::notify_desktop),
    sdk::optional("notify_mobile", &UpdateNotificationsRequest::notify_mobile),
    sdk::optional("notify_email", &UpdateNotificationsRequest::notify_email),
    sdk::optional("notification_events", &UpdateNotificationsRequest::notification_events));

// The readers and writers.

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
