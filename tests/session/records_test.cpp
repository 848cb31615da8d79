// The records the session reads: the person and the account's tokens.
#include <gtest/gtest.h>

#include "sdk/models/account.h"
#include "sdk/models/people.h"

namespace {

// One row of the label table: name becomes the suffix of the generated test, and label is the
// exact text display_label() has to return for the two optional names.
struct LabelCase {
    const char* name;
    std::optional<std::string> display_name;
    std::optional<std::string> username;
    std::string label;
};

class DisplayLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(DisplayLabel, PrefersAVisibleDisplayNameThenTheUsername) {
    sdk::UserBrief user;
    user.id = "u";
    user.email = "ada@example.com";
    user.display_name = GetParam().display_name;
    user.username = GetParam().username;
    EXPECT_EQ(user.display_label(), GetParam().label);
}

// The email is fixed in the test body, so only the last row can reach it. The blank check counts
// U+00A0 and U+2003 as spaces, yet a name that passes it comes back with its spaces kept. The
// username gets no such check: an empty one is still returned.
INSTANTIATE_TEST_SUITE_P(Table, DisplayLabel, testing::Values(
    LabelCase{"display_name_untrimmed", " Ada ", "ada", " Ada "},
    LabelCase{"blank_display_name", "   ", "ada", "ada"},
    LabelCase{"no_break_spaces_are_blank", "\u00a0\u2003", "ada", "ada"},
    LabelCase{"empty_username_wins_over_email", std::nullopt, "", ""},
    LabelCase{"email_last", std::nullopt, std::nullopt, "ada@example.com"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserBriefRecord, ReadsTheSignedInUserFromItsMember) {
    auto read = [](const char* body) {
        return sdk::UserBrief::from_member(sdk::JsonDocument::parse(body), "user");
    };
    // Here display_name is null, and the unknown member "extra" must not make the read fail. The
    // value "yesterday" shows that last_seen_at is kept as plain text and not parsed as a date.
    const auto full = read(R"({"user":{"id":"u1","email":"a@b","display_name":null,"username":"ada",
        "avatar_url":"https://x/a.png","is_agent":true,"color":"#ff0000","last_seen_at":"yesterday","extra":[1]}})");
    ASSERT_TRUE(full) << full.error().to_string();
    EXPECT_EQ(full->display_name, std::nullopt);
    EXPECT_TRUE(full->is_agent);
    EXPECT_EQ(full->last_seen_at, "yesterday");

    // Several optional members are absent here too, but only the required is_agent is named in the
    // error.
    EXPECT_EQ(read(R"({"user":{"id":"u1","email":"a@b"}})").error().to_string(), "decode: missing field `is_agent`");
    // An absent member is read as null, so the error is about the type and not about a missing
    // field.
    EXPECT_EQ(read(R"({"id":"u1"})").error().to_string(), "decode: invalid type: null, expected struct UserBrief");
    EXPECT_EQ(read(R"({"user":["u1"]})").error().to_string(),
              "decode: invalid length 1, expected struct UserBrief with 8 elements");
    // A record may also come as an array, read by position. Six of the eight elements are enough
    // because the last two are optional; the single element above is not.
    const auto array = read(R"({"user":["u1","a@b",null,"ada",null,false]})");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->username, "ada");
}

TEST(TokenRecords, ReadTheTokenList) {
    auto read = [](const char* body) {
        return sdk::SettingsTokensIndexResult::list_from_member(sdk::JsonDocument::parse(body), "tokens");
    };
    // The first token has a null expires_at and the second a negative id, so ids have to be read
    // as signed numbers.
    const auto tokens = read(R"({"tokens":[{"id":42,"name":"laptop","is_current":true,"expires_at":null},
        {"id":-1,"name":"old","is_current":false,"last_used_at":"2024-01-01"}]})");
    ASSERT_TRUE(tokens);
    ASSERT_EQ(tokens->size(), 2u);
    EXPECT_EQ((*tokens)[0].id, 42);
    EXPECT_EQ((*tokens)[0].expires_at, std::nullopt);
    EXPECT_EQ((*tokens)[1].id, -1);
    EXPECT_EQ((*tokens)[1].last_used_at, "2024-01-01");

    // A number in quotes is not converted, and one bad element fails the whole list.
    EXPECT_EQ(read(R"({"tokens":[{"id":"42","name":"a","is_current":true}]})").error().to_string(),
              "decode: invalid type: string \"42\", expected i64");
    EXPECT_EQ(read(R"({"tokens":[{"id":1,"name":"a"}]})").error().to_string(),
              "decode: missing field `is_current`");
    // A null list is an error, not an empty list.
    EXPECT_EQ(read(R"({"tokens":null})").error().to_string(), "decode: invalid type: null, expected a sequence");
}

}  // namespace
