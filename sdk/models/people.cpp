#include "sdk/models/people.h"

#include "sdk/record.h"

#include <QString>

namespace sdk {
namespace {

// Whitespace in the Unicode sense, as a display name of only no-break spaces is still blank.
bool has_visible_character(const std::string& text) {
    const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (const QChar c : decoded) {
        if (!c.isSpace()) return true;
    }
    return false;
}

}  // namespace

Result<UserBrief> UserBrief::from_member(const JsonDocument& answer, std::string_view key) {
    return sdk::from_member<UserBrief>(answer, key);
}

Result<UserBrief> UserBrief::from_member(Result<JsonDocument> answer, std::string_view key) {
    return sdk::from_member<UserBrief>(std::move(answer), key);
}

const std::string& UserBrief::display_label() const {
    if (display_name && has_visible_character(*display_name)) return *display_name;
    if (username) return *username;
    return email;
}

}  // namespace sdk

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<UserBrief> = sdk::record("UserBrief",
    sdk::required("id", &UserBrief::id),
    sdk::required("email", &UserBrief::email),
    sdk::optional("display_name", &UserBrief::display_name),
    sdk::optional("username", &UserBrief::username),
    sdk::optional("avatar_url", &UserBrief::avatar_url),
    sdk::required("is_agent", &UserBrief::is_agent),
    sdk::optional("color", &UserBrief::color),
    sdk::optional("last_seen_at", &UserBrief::last_seen_at));

// The readers and writers.

VURO_SDK_CODEC(UserBrief)
// The agents present on each task; compiled here for the units that include only
// sdk/record_table.h.
VURO_SDK_VALUE_CODEC(MapOrList<std::vector<UserBrief>>)

}  // namespace sdk
