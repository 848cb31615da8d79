#include <gtest/gtest.h>

#include "board/card/dial_tools.h"
#include "board/card/priority_dial.h"

namespace {

using namespace board::dial_face;

int lit_count(std::int64_t value) {
    int n = 0;
    for (int j = 0; j < dot_count; ++j) n += dot_lit(j, value) ? 1 : 0;
    return n;
}

TEST(DialFace, LightsTheDotsUpToRoundedTwelveTimesTheValue) {
    struct Case {
        std::int64_t value;
        int lit;  // dots 0 .. lit - 1 lit
    };
    for (const Case c : {Case{-3, 0}, Case{0, 0}, Case{1, 13}, Case{4, 49}, Case{5, 61}, Case{9, 109}, Case{10, 121},
                         Case{42, 121}}) {
        EXPECT_EQ(lit_count(c.value), c.lit) << c.value;
        // Lit dots are the first ones, in one run.
        if (c.lit > 0) {
            EXPECT_TRUE(dot_lit(c.lit - 1, c.value)) << c.value;
            EXPECT_TRUE(dot_lit(0, c.value)) << c.value;
        }
        if (c.lit < dot_count) {
            EXPECT_FALSE(dot_lit(c.lit, c.value)) << c.value;
        }
    }
    EXPECT_FALSE(dot_lit(-1, 10));
    EXPECT_FALSE(dot_lit(121, 10));
}

TEST(DialFace, MarksShowFromOneToTheValue) {
    for (int i = 0; i < mark_count; ++i) EXPECT_FALSE(mark_on(i, 0)) << i;
    EXPECT_FALSE(mark_on(0, 4));
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(mark_on(i, 4)) << i;
    for (int i = 5; i < mark_count; ++i) EXPECT_FALSE(mark_on(i, 4)) << i;
    EXPECT_TRUE(mark_on(10, 10));
}

TEST(DialFace, LitColourFollowsTheBucketInBothThemes) {
    for (const bool dark : {false, true}) {
        EXPECT_FALSE(lit_color(0, dark).has_value());
        // One colour within a bucket, another across buckets.
        EXPECT_EQ(lit_color(4, dark), lit_color(6, dark));
        EXPECT_NE(lit_color(3, dark), lit_color(4, dark));
        EXPECT_NE(lit_color(6, dark), lit_color(7, dark));
        EXPECT_NE(lit_color(8, dark), lit_color(9, dark));
        // Urgent is lit in its badge's hue of the fill, not in the white of its number; the
        // others in their badge's text hue.
        EXPECT_EQ(lit_color(10, dark)->hslHue(), priority_dial::badge_colors(10, dark).background.hslHue());
        EXPECT_EQ(lit_color(5, dark)->hslHue(), priority_dial::badge_colors(5, dark).foreground.hslHue());
    }
    EXPECT_EQ(*lit_color(10, false), priority_dial::badge_colors(10, false).background);
    EXPECT_EQ(*lit_color(5, false), priority_dial::badge_colors(5, false).foreground);
    EXPECT_NE(lit_color(5, false), lit_color(5, true));
}

// On the dark theme's base the lit dots are the bucket's colour, not the near white of the dark
// badges' text: each keeps its saturation and stays clearly darker than white.
TEST(DialFace, DarkLitColoursStandOutFromWhite) {
    for (const std::int64_t value : {2, 5, 8, 10}) {
        const QColor lit = *lit_color(value, true);
        EXPECT_LE(lit.lightnessF(), 0.7) << value;
        const auto badge = priority_dial::badge_colors(value, true);
        const QColor& source = priority_dial::bucket(value) == 4 ? badge.background : badge.foreground;
        EXPECT_NEAR(lit.hslSaturationF(), source.hslSaturationF(), 0.01) << value;
    }
}

TEST(DialFace, NamesTheBucket) {
    EXPECT_STREQ(bucket_key(0), "priority.none");
    EXPECT_STREQ(bucket_key(3), "priority.low");
    EXPECT_STREQ(bucket_key(4), "priority.medium");
    EXPECT_STREQ(bucket_key(8), "priority.high");
    EXPECT_STREQ(bucket_key(9), "priority.urgent");
    EXPECT_EQ(bucket_label(10), "Urgent");
}

}  // namespace
