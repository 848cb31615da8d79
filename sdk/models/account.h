#pragma once

// Records of the signed-in user's account: the profile page and its changes, the API tokens (the
// sessions list and the sign-out), the appearance settings kept by the service and the
// notification settings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/enums.h"
#include "sdk/json_document.h"
#include "sdk/map_or_list.h"
#include "sdk/record_table.h"
#include "sdk/result.h"

namespace sdk {

// ---------------------------------------------------------------------------------------------
// Profile

struct SettingsProfileShowResultProfile {
    std::optional<std::string> display_name;
    std::optional<std::string> username;
    std::optional<std::string> bio;
    std::optional<std::string> color;  // presence and cursor colour
    std::string email;
    std::optional<std::string> avatar_url;

    using R = SettingsProfileShowResultProfile;
    bool operator==(const R&) const = default;
};

// A change of the account that waits for the user's confirmation.
struct SettingsProfileShowResultPendingChange {
    std::string type;  // "email", "password", "username"; also the key that cancels it
    std::optional<std::string> value;
    std::optional<std::string> expires_at;  // the service's text, not parsed

    using R = SettingsProfileShowResultPendingChange;
    bool operator==(const R&) const = default;
};

struct SettingsProfileShowResult {
    SettingsProfileShowResultProfile profile;
    std::vector<SettingsProfileShowResultPendingChange> pending_changes;
    bool email_confirmation = false;
    bool has_password = false;
    std::vector<std::string> colors;

    using R = SettingsProfileShowResult;
    bool operator==(const R&) const = default;
};

// The outcome of an e-mail, password or username change (the answer's member "status").
struct SettingsEmailUpdateResult : StringEnum<SettingsEmailUpdateResult> {
    enum Value : std::uint16_t { Changed, ChangeConfirmationSent, Unrecognized };
    static constexpr std::array<std::string_view, 2> wire_names{"changed", "change-confirmation-sent"};
    using StringEnum::StringEnum;
};
struct SettingsPasswordUpdateResult : StringEnum<SettingsPasswordUpdateResult> {
    enum Value : std::uint16_t { Changed, ChangeConfirmationSent, Unrecognized };
    static constexpr std::array<std::string_view, 2> wire_names{"changed", "change-confirmation-sent"};
    using StringEnum::StringEnum;
};
struct SettingsUsernameUpdateResult : StringEnum<SettingsUsernameUpdateResult> {
    enum Value : std::uint16_t { Changed, ChangeConfirmationSent, Unrecognized };
    static constexpr std::array<std::string_view, 2> wire_names{"changed", "change-confirmation-sent"};
    using StringEnum::StringEnum;
};

// Body of PUT /settings/email.
struct UpdateEmailRequest {
    std::optional<std::string> current_password;
    std::string email;
};

// Body of PUT /settings/password.
struct UpdatePasswordRequest {
    std::optional<std::string> current_password;
    std::string password;
    std::string password_confirmation;
};

// Body of POST /settings/avatar: the id of the upload just made.
struct UpdateAvatarRequest {
    std::string avatar;
};

// Body of PATCH /settings/profile.
struct ProfileUpdateRequest {
    std::string display_name;
    std::optional<std::string> bio;
    std::optional<std::string> color;
};

// Body of PUT /settings/username.
struct UsernameChange {
    std::optional<std::string> current_password;
    std::string username;
};

// ---------------------------------------------------------------------------------------------
// Tokens and appearance

// One API token of the account, an element of the answer to GET /settings/tokens.
struct SettingsTokensIndexResult {
    std::int64_t id = 0;  // a number, unlike most ids; written in decimal into paths
    std::string name;
    bool is_current = false;  // the token that made the listing request
    std::optional<std::string> created_at;    // the service's text, not parsed
    std::optional<std::string> last_used_at;
    std::optional<std::string> expires_at;


    // The member `key` of an answer as a list of tokens; an absent member reads as null.
    static Result<std::vector<SettingsTokensIndexResult>> list_from_member(Result<JsonDocument> answer,
                                                                           std::string_view key);

    bool operator==(const SettingsTokensIndexResult&) const = default;
};

// The appearance settings the service keeps for the account (answer of PATCH /settings/account).
struct SettingsAccountShowResult {
    std::optional<std::string> locale;
    std::string theme;
    MapOrList<std::string> locales;

    using R = SettingsAccountShowResult;
    bool operator==(const R&) const = default;
};

struct AccountTheme : StringEnum<AccountTheme> {
    enum Value : std::uint16_t { Light, Dark, System, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"light", "dark", "system"};
    using StringEnum::StringEnum;
};

struct AccountLocale : StringEnum<AccountLocale> {
    enum Value : std::uint16_t { Ru, En, Unrecognized };
    static constexpr std::array<std::string_view, 2> wire_names{"ru", "en"};
    using StringEnum::StringEnum;
};

// Body of PATCH /settings/account; the theme and language choices each send one member.
struct AccountSettingsUpdate {
    std::optional<AccountTheme> theme;
    std::optional<std::string> color_scheme;
    std::optional<AccountLocale> locale;
};

// ---------------------------------------------------------------------------------------------
// Notifications

// The kinds of events a user can be notified about.
struct NotificationEvent : StringEnum<NotificationEvent> {
    enum Value : std::uint16_t {
        Assigned,
        Mentioned,
        Commented,
        TaskStarted,
        TaskOverdue,
        TaskCompleted,
        AgentFinished,
        Automation,
        TicketReceived,
        TicketAssigned,
        TicketReplied,
        Unrecognized
    };
    static constexpr std::array<std::string_view, 11> wire_names{
        "assigned",       "mentioned",       "commented",      "task_started",
        "task_overdue",   "task_completed",  "agent_finished", "automation",
        "ticket_received", "ticket_assigned", "ticket_replied"};
    using StringEnum::StringEnum;

    // The value of a wire name; a name it does not know keeps that name (and is sent back so).
    static NotificationEvent from_name(std::string_view name) { return from_wire(name); }
};

struct SettingsNotificationsShowResultChannels {
    bool desktop = false;
    bool mobile = false;
    bool email = false;

    using R = SettingsNotificationsShowResultChannels;
    bool operator==(const R&) const = default;
};

struct SettingsNotificationsShowResult {
    SettingsNotificationsShowResultChannels channels;
    std::vector<std::string> events;         // wire names of the events switched on
    std::vector<std::string> event_options;  // wire names that can be chosen
    std::string email;                       // where e-mail notifications go

    using R = SettingsNotificationsShowResult;
    bool operator==(const R&) const = default;
};

// Body of PATCH /settings/notifications: only what one change touches.
struct UpdateNotificationsRequest {
    std::optional<bool> notify_desktop;
    std::optional<bool> notify_mobile;
    std::optional<bool> notify_email;
    std::optional<std::vector<NotificationEvent>> notification_events;
};

// Read and written by sdk/models/account.cpp.
VURO_SDK_EXTERN_CODEC(SettingsProfileShowResultProfile)
VURO_SDK_EXTERN_CODEC(SettingsProfileShowResultPendingChange)
VURO_SDK_EXTERN_CODEC(SettingsProfileShowResult)
VURO_SDK_EXTERN_CODEC(UpdateEmailRequest)
VURO_SDK_EXTERN_CODEC(UpdatePasswordRequest)
VURO_SDK_EXTERN_CODEC(UpdateAvatarRequest)
VURO_SDK_EXTERN_CODEC(ProfileUpdateRequest)
VURO_SDK_EXTERN_CODEC(UsernameChange)
VURO_SDK_EXTERN_CODEC(SettingsTokensIndexResult)
VURO_SDK_EXTERN_CODEC(SettingsAccountShowResult)
VURO_SDK_EXTERN_CODEC(AccountSettingsUpdate)
VURO_SDK_EXTERN_CODEC(SettingsNotificationsShowResultChannels)
VURO_SDK_EXTERN_CODEC(SettingsNotificationsShowResult)
VURO_SDK_EXTERN_CODEC(UpdateNotificationsRequest)
VURO_SDK_EXTERN_VALUE_CODEC(SettingsEmailUpdateResult)
VURO_SDK_EXTERN_VALUE_CODEC(SettingsPasswordUpdateResult)
VURO_SDK_EXTERN_VALUE_CODEC(SettingsUsernameUpdateResult)
VURO_SDK_EXTERN_VALUE_CODEC(AccountTheme)
VURO_SDK_EXTERN_VALUE_CODEC(AccountLocale)
VURO_SDK_EXTERN_VALUE_CODEC(NotificationEvent)

}  // namespace sdk
