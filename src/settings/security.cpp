/*
 * Builds the request bodies for changes to an account's username, e-mail and password, and picks
 * the message for the outcome.
 */
#include "settings/security.h"

#include "i18n.h"
#include "rich_text/unicode.h"

namespace security {

std::optional<std::string> current_password(const std::optional<sdk::SettingsProfileShowResult>& profile,
                                            const std::string& typed) {
    // A profile that has not loaded counts as an account without a password, so what was typed is
    // then not sent.
    if (profile && profile->has_password) return typed;
    return std::nullopt;
}

sdk::UsernameChange username_body(std::optional<std::string> current, std::string_view username) {
    return {.current_password = std::move(current), .username = std::string(rich_text::unicode::trim(username))};
}

sdk::UpdateEmailRequest email_body(std::optional<std::string> current, std::string_view email) {
    return {.current_password = std::move(current), .email = std::string(rich_text::unicode::trim(email))};
}

// The two new passwords are not compared here; both go out, even when they differ.
sdk::UpdatePasswordRequest password_body(std::optional<std::string> current, std::string password,
                                         std::string password_again) {
    return {.current_password = std::move(current),
            .password = std::move(password),
            .password_confirmation = std::move(password_again)};
}

// Returns a translation key, not the text to show.
std::string_view toast_key(Outcome outcome) {
    return outcome == Outcome::Saved ? "settings.saved" : "settings.link_sent";
}

}  // namespace security
