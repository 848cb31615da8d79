/*
 * Checks the small text and counting helpers behind the zen layer: shortened names, initials,
 * short IDs, new comments and word counts. Each test feeds plain values to free functions and
 * compares the results, with much of the weight on blanks, missing values and letters longer than
 * one byte. Only the assignee summary sets a locale, since its "and 3 more" is translated text.
 */
#include <gtest/gtest.h>

#include "i18n.h"
#include "task/zen_parts.h"

namespace {

sdk::UserBrief person(std::string id, std::string label) {
    sdk::UserBrief u;
    u.id = std::move(id);
    u.email = u.id + "@example.com";
    u.display_name = std::move(label);
    return u;
}

// The initial comes from the second word, not the last, so "Anna  Maria Petrova" gives "Anna M.".
// A single word comes back untouched, outer blanks included. A no-break space also parts words.
TEST(ShortName, FirstWordAndInitial) {
    EXPECT_EQ(zen_parts::short_name("Anna Petrova"), "Anna P.");
    EXPECT_EQ(zen_parts::short_name("Anna  Maria Petrova"), "Anna M.");
    EXPECT_EQ(zen_parts::short_name("Boris"), "Boris");
    EXPECT_EQ(zen_parts::short_name("  Boris "), "  Boris ");
    EXPECT_EQ(zen_parts::short_name("Élodie\u00a0Ďurová"), "Élodie Ď.");
}

TEST(AssigneeSummary, TwoNamesThenTheRestCounted) {
    i18n::set_current_locale("en");
    EXPECT_EQ(zen_parts::assignee_summary(std::nullopt), std::nullopt);
    std::vector<sdk::UserBrief> people{person("1", "Anna Petrova"), person("2", "Boris")};
    EXPECT_EQ(zen_parts::assignee_summary(people), std::optional<std::string>("Anna P., Boris"));
    // Five people now: two are named and 5 - 2 = 3 are counted.
    for (const char* id : {"3", "4", "5"}) people.push_back(person(id, "Someone Else"));
    EXPECT_EQ(zen_parts::assignee_summary(people), std::optional<std::string>("Anna P., Boris and 3 more"));
}

TEST(Initials, FirstTwoWordsUpperCased) {
    EXPECT_EQ(zen_parts::initials("anna petrova"), "AP");
    EXPECT_EQ(zen_parts::initials("élodie ďurová smith"), "ÉĎ");
    EXPECT_EQ(zen_parts::initials("  cher "), "C");
    EXPECT_EQ(zen_parts::initials(""), "");
}

// Eight bytes are needed, so seven give an empty result. In the last case a cut after byte 8 would
// split the two-byte letter.
TEST(ShortId, EightBytesOnACharacterBoundary) {
    EXPECT_EQ(zen_parts::short_id("1a2b3c4d-ffff"), "1A2B3C4D");
    EXPECT_EQ(zen_parts::short_id("1a2b3c4"), "");
    EXPECT_EQ(zen_parts::short_id("1a2b3c4\xc3\xa9"), "");  // byte 8 is inside "é"
}

TEST(NewComments, LaterThanOpeningAndNotMine) {
    const auto opened = sdk::Instant::from_unix(1000);
    auto comment = [](std::optional<std::string> author, std::optional<std::int64_t> at) {
        sdk::TaskComment c;
        if (author) c.author = person(*author, *author);
        if (at) c.created_at = sdk::Instant::from_unix(*at);
        return c;
    };
    const std::vector<sdk::TaskComment> comments{
        comment("other", 1000),        // at the opening: not new
        comment("other", 1001),        // new
        comment("me", 2000),           // mine
        comment(std::nullopt, 2000),   // no author: new only when someone is signed in
        comment("other", std::nullopt) // no time
    };
    // The two counted are the one at 1001 and the one without an author. The opening time itself
    // is excluded.
    EXPECT_EQ(zen_parts::new_comment_count(comments, opened, std::string("me")), 2u);
    EXPECT_EQ(zen_parts::new_comment_count(comments, opened, std::nullopt), 2u);  // "other" and "me"
}

TEST(WordCount, RunsOfNonWhiteSpace) {
    EXPECT_EQ(zen_parts::word_count(""), 0u);
    EXPECT_EQ(zen_parts::word_count("two words\none"), 3u);
    // The em space and the no-break space separate words just as an ASCII space does.
    EXPECT_EQ(zen_parts::word_count("  spaced\u2003out\u00a0here  "), 3u);
}

}  // namespace
