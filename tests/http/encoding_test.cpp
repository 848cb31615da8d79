/*
 * Pins the exact text the SDK produces for URL path segments and query strings. In the two table
 * suites a single test body compares a row's input with its expected encoding, so a new rule needs
 * just a new row. The two encoders escape differently: a space becomes %20 in a path segment but +
 * in a query, and ~ stays as it is in a segment but turns into %7E in a query. The last test
 * covers joining an encoded query to a path that may already have one.
 */
#include <gtest/gtest.h>

#include "sdk/http.h"

namespace {

using sdk::Json;
using sdk::QueryList;

// The name becomes the suffix of the generated test, so it must be unique in its table and hold
// nothing but letters, digits and underscores.
struct SegmentCase {
    const char* name;
    // Held as std::string because one row begins with a zero byte. That row passes the length 3
    // explicitly; without it the text would end at the first byte.
    std::string text;
    std::string encoded;
};

class EncodePathSegment : public testing::TestWithParam<SegmentCase> {};

TEST_P(EncodePathSegment, KeepsOnlyUnreservedBytes) {
    EXPECT_EQ(sdk::http::encode_path_segment(GetParam().text), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncodePathSegment,
    testing::Values(
        SegmentCase{"space_and_slash", "a b/c", "a%20b%2Fc"},
        SegmentCase{"accented_letter", "\xC3\xA9", "%C3%A9"},
        SegmentCase{"unreserved_kept", "AZaz09-._~", "AZaz09-._~"},
        SegmentCase{"percent_sign", "100%", "100%25"},
        SegmentCase{"delimiters", "?#[]@!$&'()*+,;=:", "%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A"},
        SegmentCase{"control_and_high_bytes", std::string("\x00\x7f\xff", 3), "%00%7F%FF"},
        SegmentCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct QueryCase {
    const char* name;
    // Order and repeats are significant: a=1, b=2, a=3 must come out in that order with both
    // values of a.
    QueryList query;
    std::string encoded;
};

class EncodeQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(EncodeQuery, FollowsTheFormEncodingRules) {
    EXPECT_EQ(sdk::http::encode_query(GetParam().query), GetParam().encoded);
}

// A null parameter disappears, while an empty string still yields "cursor=". An array repeats its
// name with an escaped [] for each element that is not null, so an empty array adds nothing.
// Objects and nested arrays are written as compact JSON, then escaped: [1] becomes %5B1%5D. Object
// keys keep their written order, b before a.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeQuery,
    testing::Values(
        QueryCase{"lists_booleans_and_nulls",
                  {{"types", Json::array({"design", "review"})},
                   {"archived", false},
                   {"after", nullptr},
                   {"limit", 50}},
                  "types%5B%5D=design&types%5B%5D=review&archived=0&limit=50"},
        QueryCase{"true_is_one", {{"done", true}}, "done=1"},
        QueryCase{"form_encoded_string", {{"q", "a b+c&d=e/f"}}, "q=a+b%2Bc%26d%3De%2Ff"},
        QueryCase{"form_safe_set", {{"s", "*-._~"}}, "s=*-._%7E"},
        QueryCase{"utf8_string", {{"name", "\xC3\xA9t\xC3\xA9"}}, "name=%C3%A9t%C3%A9"},
        QueryCase{"empty_string_kept", {{"cursor", ""}}, "cursor="},
        QueryCase{"name_encoded", {{"a b[x]", 1}}, "a+b%5Bx%5D=1"},
        QueryCase{"numbers_as_json_text",
                  {{"i", -3}, {"u", 18446744073709551615ull}, {"f", 1.5}, {"whole_float", 2.0}},
                  "i=-3&u=18446744073709551615&f=1.5&whole_float=2.0"},
        QueryCase{"object_as_compact_json",
                  {{"filter", Json::parse(R"({"b": 1, "a": [true, null]})")}},
                  "filter=%7B%22b%22%3A1%2C%22a%22%3A%5Btrue%2Cnull%5D%7D"},
        QueryCase{"array_elements",
                  {{"ids", Json::parse(R"([null, true, false, 2, "x y", {"k": 1}, [1]])")}},
                  "ids%5B%5D=1&ids%5B%5D=0&ids%5B%5D=2&ids%5B%5D=x+y&ids%5B%5D=%7B%22k%22%3A1%7D"
                  "&ids%5B%5D=%5B1%5D"},
        QueryCase{"empty_array_adds_nothing", {{"ids", Json::array()}, {"a", 1}}, "a=1"},
        QueryCase{"only_nulls", {{"a", nullptr}, {"b", Json::array({nullptr})}}, ""},
        QueryCase{"empty_list", {}, ""},
        QueryCase{"repeated_names_kept_in_order", {{"a", 1}, {"b", 2}, {"a", 3}}, "a=1&b=2&a=3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppendQuery, AddsAfterAnyQueryOfThePathAndNoQuestionMarkWithoutParameters) {
    using sdk::http::append_query;
    EXPECT_EQ(append_query("/tasks", {}), "/tasks");
    // The list is not empty here, but its one parameter is null and encodes to nothing, so the
    // question mark must depend on the encoded text.
    EXPECT_EQ(append_query("/tasks", {{"after", nullptr}}), "/tasks");
    EXPECT_EQ(append_query("/tasks", {{"limit", 5}}), "/tasks?limit=5");
    EXPECT_EQ(append_query("/search?q=x", {{"limit", 5}}), "/search?q=x&limit=5");
    // A path that already ends in a bare question mark gets neither a second one nor an ampersand.
    EXPECT_EQ(append_query("/search?", {{"limit", 5}}), "/search?limit=5");
    EXPECT_EQ(append_query("/search?q=x", {}), "/search?q=x");
}

}  // namespace
