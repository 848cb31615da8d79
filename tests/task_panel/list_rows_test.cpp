// The rows other views make for each item of their lists.

#include <gtest/gtest.h>

#include "avatar.h"
#include "i18n.h"
#include "task/list_rows.h"

namespace {

// Colour and name vary with the id alone; the agent flag is off unless asked for.
sdk::UserBrief user(const std::string& id, bool agent = false) {
    sdk::UserBrief u;
    u.id = id;
    u.email = id + "@example.org";
    u.display_name = "Name " + id;
    u.is_agent = agent;
    return u;
}

// Five users with a limit of 3 give the first three in their order, each with the colour
// user_color() gives that same user.
TEST(StackItem, RingedInTheUsersColourAndCutToTheCount) {
    const std::vector<sdk::UserBrief> users{user("u1"), user("a1", true), user("u2"), user("u3"), user("u4")};
    const auto items = avatar::stack_items(users, 3, 22);
    // Asserted, because the loop below reads three items by index.
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto item = items[i].value<avatar::PersonAvatar>();
        EXPECT_TRUE(item.ring) << i;  // only the stack sets the flag
        EXPECT_EQ(item.color, avatar::user_color(users[std::size_t(i)])) << i;
        EXPECT_EQ(item.size, 22) << i;
    }
    EXPECT_TRUE(items[1].value<avatar::PersonAvatar>().is_agent);
    EXPECT_FALSE(avatar::user_avatar(users[0], 22).ring);
    // Fewer users than the limit give just as many items, with nothing added to fill up.
    EXPECT_EQ(avatar::stack_items({users[0]}, 3, 20).size(), 1);
}

// The type picks the text and also forms the cancel button's id, as in "cancel-email".
TEST(PendingChangeRow, NoticeWithItsValueAndTheCancelButton) {
    i18n::set_current_locale("en");
    const auto email = list_rows::pending_change_row("email", "new@example.org");
    EXPECT_EQ(email.text, QStringLiteral("Waiting for you to confirm new@example.org."));
    EXPECT_EQ(email.cancel_id, QStringLiteral("cancel-email"));
    EXPECT_EQ(email.cancel_label, QStringLiteral("Cancel"));
    // Without a value the notice still shows, with an empty value.
    const auto password = list_rows::pending_change_row("password", std::nullopt);
    EXPECT_EQ(password.text, QStringLiteral("Waiting for you to confirm the new password."));
    // The "@" belongs to the text, not to the value, so it remains when the value is absent.
    EXPECT_EQ(list_rows::pending_change_row("username", std::nullopt).text,
              QStringLiteral("Waiting for you to confirm @."));
    // A type the texts do not know shows its key.
    EXPECT_EQ(list_rows::pending_change_row("phone", "1").text, QStringLiteral("settings.pending.phone"));
}

// The tick depends on the number being among the picked ones: 42 is in {7, 42}, while 4 is not,
// although 42 begins with it.
TEST(CandidateRow, TickedWhenPickedAndTitledWithItsNumber) {
    const auto picked = list_rows::candidate_row("Fix the login", "fix/login", 42, {7, 42});
    EXPECT_EQ(picked.pick_id, QStringLiteral("pull-request-pick-42"));
    EXPECT_TRUE(picked.ticked);
    EXPECT_EQ(picked.title_line, QStringLiteral("Fix the login  #42"));
    EXPECT_EQ(picked.branch, QStringLiteral("fix/login"));
    EXPECT_FALSE(list_rows::candidate_row("Other", "main", 4, {7, 42}).ticked);
}

}  // namespace
