#pragma once

// The signed-in user's account settings: profile, e-mail, password, username, avatar, pending
// changes, appearance, API tokens, notifications, billing and AI connections. Only the GETs are
// retried by the client; every other call is sent once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/models/account.h"
#include "sdk/models/ai_connections.h"
#include "sdk/models/billing.h"
#include "sdk/result.h"

namespace sdk::settings {

// Profile
QCoro::Task<Result<SettingsProfileShowResult>> profile_show(std::shared_ptr<ApiClient> client);
QCoro::Task<Result<SettingsProfileShowResult>> update_profile(std::shared_ptr<ApiClient> client,
                                                              ProfileUpdateRequest request);
// POST /settings/avatar with an upload's id; the new picture's address (none when the answer
// has no "avatar_url" or null; another JSON type fails).
QCoro::Task<Result<std::optional<std::string>>> update_avatar(std::shared_ptr<ApiClient> client, std::string avatar);
// The answer's "avatar_url" as it came (null when missing); never a decode failure.
QCoro::Task<Result<Json>> delete_avatar(std::shared_ptr<ApiClient> client);
QCoro::Task<Result<SettingsEmailUpdateResult>> update_email(std::shared_ptr<ApiClient> client,
                                                            UpdateEmailRequest request);
QCoro::Task<Result<SettingsPasswordUpdateResult>> update_password(std::shared_ptr<ApiClient> client,
                                                                  UpdatePasswordRequest request);
QCoro::Task<Result<SettingsUsernameUpdateResult>> update_username(std::shared_ptr<ApiClient> client,
                                                                  UsernameChange request);
// Cancels the pending change of that `type` ("email", "password", "username").
QCoro::Task<Result<void>> cancel_pending_change(std::shared_ptr<ApiClient> client, std::string type);

// Appearance kept by the service (language and theme).
QCoro::Task<Result<SettingsAccountShowResult>> update_account(std::shared_ptr<ApiClient> client,
                                                              AccountSettingsUpdate request);

// Tokens (sessions)
QCoro::Task<Result<std::vector<SettingsTokensIndexResult>>> list_tokens(std::shared_ptr<ApiClient> client);
QCoro::Task<Result<void>> revoke_token(std::shared_ptr<ApiClient> client, std::int64_t id);

// Notifications
QCoro::Task<Result<SettingsNotificationsShowResult>> notifications_show(std::shared_ptr<ApiClient> client);
QCoro::Task<Result<SettingsNotificationsShowResult>> update_notifications(std::shared_ptr<ApiClient> client,
                                                                          UpdateNotificationsRequest request);

// Billing: the summary (with the query pair "payment" when a payment is named) and a checkout.
QCoro::Task<Result<SettingsBillingShowResult>> billing_show(std::shared_ptr<ApiClient> client,
                                                            std::optional<std::string> payment);
QCoro::Task<Result<Payment>> billing_checkout(std::shared_ptr<ApiClient> client);

// AI connections
QCoro::Task<Result<SettingsAiIndexResult>> ai_index(std::shared_ptr<ApiClient> client);
QCoro::Task<Result<AiConnection>> create_ai_connection(std::shared_ptr<ApiClient> client,
                                                       CreateAiConnectionRequest request);
QCoro::Task<Result<AiConnection>> check_ai_connection(std::shared_ptr<ApiClient> client, std::string connection);
QCoro::Task<Result<void>> delete_ai_connection(std::shared_ptr<ApiClient> client, std::string connection);

}  // namespace sdk::settings
