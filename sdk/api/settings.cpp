/*
 * Sends the account settings requests of the signed-in user; no path names a user, so the client
 * alone determines whose settings are meant. Replies come in three shapes: whole records go
 * through decode, wrapped ones are read from a named member, and calls without a useful answer are
 * discarded. A change to profile, account or notifications returns the full record, so its caller
 * needs no second read.
 */
#include "sdk/api/settings.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::settings {

QCoro::Task<Result<SettingsProfileShowResult>> profile_show(std::shared_ptr<ApiClient> client) {
    co_return decode<SettingsProfileShowResult>(co_await client->send("GET", "/settings/profile"));
}

// Answers with the same type as profile_show, so one handler can take the result of either.
QCoro::Task<Result<SettingsProfileShowResult>> update_profile(std::shared_ptr<ApiClient> client,
                                                              ProfileUpdateRequest request) {
    co_return decode<SettingsProfileShowResult>(
        co_await client->send("PATCH", "/settings/profile", QueryList(), to_json(request)));
}

QCoro::Task<Result<std::optional<std::string>>> update_avatar(std::shared_ptr<ApiClient> client, std::string avatar) {
    // The string is moved into a request record so that to_json produces the body, as for the
    // other updates.
    UpdateAvatarRequest request{.avatar = std::move(avatar)};
    auto answer = co_await client->send("POST", "/settings/avatar", QueryList(), to_json(request));
    // The optional inside the Result separates two outcomes: a success without an address and a
    // failed call.
    co_return from_member<std::optional<std::string>>(answer, "avatar_url");
}

QCoro::Task<Result<Json>> delete_avatar(std::shared_ptr<ApiClient> client) {
    auto answer = co_await client->send("DELETE", "/settings/avatar");
    // Read as plain Json and not as an optional string, so the value's type is not checked here.
    co_return from_member<Json>(answer, "avatar_url");
}

QCoro::Task<Result<SettingsEmailUpdateResult>> update_email(std::shared_ptr<ApiClient> client,
                                                            UpdateEmailRequest request) {
    auto answer = co_await client->send("PUT", "/settings/email", QueryList(), to_json(request));
    // Only the member "status" is converted, not the whole answer; password and username replies
    // are read the same way.
    co_return from_member<SettingsEmailUpdateResult>(answer, "status");
}

QCoro::Task<Result<SettingsPasswordUpdateResult>> update_password(std::shared_ptr<ApiClient> client,
                                                                  UpdatePasswordRequest request) {
    auto answer = co_await client->send("PUT", "/settings/password", QueryList(), to_json(request));
    co_return from_member<SettingsPasswordUpdateResult>(answer, "status");
}

QCoro::Task<Result<SettingsUsernameUpdateResult>> update_username(std::shared_ptr<ApiClient> client,
                                                                  UsernameChange request) {
    auto answer = co_await client->send("PUT", "/settings/username", QueryList(), to_json(request));
    co_return from_member<SettingsUsernameUpdateResult>(answer, "status");
}

QCoro::Task<Result<void>> cancel_pending_change(std::shared_ptr<ApiClient> client, std::string type) {
    // The type goes into the path as given, without a check against known kinds: "email" gives
    // /settings/pending/email.
    co_return discard(co_await client->send("DELETE", api::path("/settings/pending/{}", type)));
}

QCoro::Task<Result<SettingsAccountShowResult>> update_account(std::shared_ptr<ApiClient> client,
                                                              AccountSettingsUpdate request) {
    co_return decode<SettingsAccountShowResult>(
        co_await client->send("PATCH", "/settings/account", QueryList(), to_json(request)));
}

QCoro::Task<Result<std::vector<SettingsTokensIndexResult>>> list_tokens(std::shared_ptr<ApiClient> client) {
    auto answer = co_await client->send("GET", "/settings/tokens");
    co_return from_member<std::vector<SettingsTokensIndexResult>>(answer, "tokens");
}

QCoro::Task<Result<void>> revoke_token(std::shared_ptr<ApiClient> client, std::int64_t id) {
    // The id is turned into text first because it is used as a path segment; 42 gives
    // /settings/tokens/42.
    const std::string segment = std::to_string(id);
    co_return discard(co_await client->send("DELETE", api::path("/settings/tokens/{}", segment)));
}

QCoro::Task<Result<SettingsNotificationsShowResult>> notifications_show(std::shared_ptr<ApiClient> client) {
    co_return decode<SettingsNotificationsShowResult>(co_await client->send("GET", "/settings/notifications"));
}

QCoro::Task<Result<SettingsNotificationsShowResult>> update_notifications(std::shared_ptr<ApiClient> client,
                                                                          UpdateNotificationsRequest request) {
    co_return decode<SettingsNotificationsShowResult>(
        co_await client->send("PATCH", "/settings/notifications", QueryList(), to_json(request)));
}

QCoro::Task<Result<SettingsBillingShowResult>> billing_show(std::shared_ptr<ApiClient> client,
                                                            std::optional<std::string> payment) {
    QueryList query;
    // The pair is added only when a payment is given. With "p1" the query holds payment and "p1";
    // with nullopt it stays empty and the plain summary is requested. An empty string still counts
    // as given and adds a pair.
    if (payment) query.emplace_back("payment", Json(*payment));
    co_return decode<SettingsBillingShowResult>(co_await client->send("GET", "/settings/billing", std::move(query)));
}

QCoro::Task<Result<Payment>> billing_checkout(std::shared_ptr<ApiClient> client) {
    // The payment is the whole reply here, not a member of it, and the request has no body.
    co_return decode<Payment>(co_await client->send("POST", "/settings/billing/checkout"));
}

QCoro::Task<Result<SettingsAiIndexResult>> ai_index(std::shared_ptr<ApiClient> client) {
    co_return decode<SettingsAiIndexResult>(co_await client->send("GET", "/settings/ai"));
}

QCoro::Task<Result<AiConnection>> create_ai_connection(std::shared_ptr<ApiClient> client,
                                                       CreateAiConnectionRequest request) {
    // Creating and checking both return the connection under "connection", while ai_index decodes
    // its entire answer.
    auto answer = co_await client->send("POST", "/settings/ai", QueryList(), to_json(request));
    co_return AiConnection::from_member(answer, "connection");
}

QCoro::Task<Result<AiConnection>> check_ai_connection(std::shared_ptr<ApiClient> client, std::string connection) {
    // The connection is identified by the path only, so nothing about it is sent again.
    auto answer = co_await client->send("POST", api::path("/settings/ai/{}/check", connection));
    co_return AiConnection::from_member(answer, "connection");
}

QCoro::Task<Result<void>> delete_ai_connection(std::shared_ptr<ApiClient> client, std::string connection) {
    co_return discard(co_await client->send("DELETE", api::path("/settings/ai/{}", connection)));
}

}  // namespace sdk::settings
