#pragma once

// The "Sign-in and security" card's rules: the bodies of the username, e-mail and password
// changes, which carry the current password only for an account that has one, and what a finished
// change tells the user. (The pending changes' rows are list_rows::pending_change_row.)

#include <optional>
#include <string>
#include <string_view>

#include "sdk/models/account.h"

namespace security {

// The current password to send: the text as typed (not trimmed, "" included) when the loaded
// profile says the account has a password; nothing otherwise.
std::optional<std::string> current_password(const std::optional<sdk::SettingsProfileShowResult>& profile,
                                            const std::string& typed);

// Username and e-mail are trimmed of white space; passwords go exactly as typed.
sdk::UsernameChange username_body(std::optional<std::string> current, std::string_view username);
sdk::UpdateEmailRequest email_body(std::optional<std::string> current, std::string_view email);
sdk::UpdatePasswordRequest password_body(std::optional<std::string> current, std::string password,
                                         std::string password_again);

// What a finished change says: a change the service made at once is saved; one that waits for
// the e-mailed link says so.
enum class Outcome { Saved, LinkSent };
template <class Status>
Outcome outcome_of(const Status& status) {
    return status == Status::Changed ? Outcome::Saved : Outcome::LinkSent;
}
std::string_view toast_key(Outcome outcome);

}  // namespace security
