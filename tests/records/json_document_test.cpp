/*
 * Checks how response bodies become a sdk::JsonDocument and how that converts to sdk::Json. A body
 * that cannot be read is not reported as an error: it gives a document that is null, and later
 * member lookups on it give null too. The remaining tests cover the nesting limit, large bodies,
 * integers too big for 64 bits, repeated keys, member order and moving a document.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include <simdjson.h>

#include "sdk/json_document.h"

namespace {

struct NullBodyCase {
    const char* name;
    std::string body;
};

class NullBody : public testing::TestWithParam<NullBodyCase> {};

// Looks at the same null through the document, its converted copy and a member lookup, since
// callers may use any of them without first asking whether the body was readable.
TEST_P(NullBody, ReadsAsJsonNull) {
    const auto doc = sdk::JsonDocument::parse(GetParam().body);
    EXPECT_TRUE(doc.is_null());
    EXPECT_TRUE(doc.to_json().is_null());
    EXPECT_TRUE(doc.member("a").is_null());
}

// Builds arrays inside each other around nothing: nested(2) is "[[]]", so the argument equals the
// number of levels.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A literal null, an empty body and broken JSON all end up the same. A single bad part spoils the
// whole body: a number beyond the range of a double, a byte that is not UTF-8, or text after the
// first value.
INSTANTIATE_TEST_SUITE_P(Table, NullBody, testing::Values(
    NullBodyCase{"empty", ""},
    NullBodyCase{"white_space", "  \n"},
    NullBodyCase{"null", "null"},
    NullBodyCase{"not_json", "<html>"},
    NullBodyCase{"trailing_text", "{\"a\":1} x"},
    NullBodyCase{"two_values", "1 2"},
    NullBodyCase{"unclosed", "{\"a\":"},
    NullBodyCase{"invalid_utf8_in_string", std::string("{\"a\":\"\xff\"}")},
    NullBodyCase{"float_beyond_range", "{\"a\":1e400}"},
    NullBodyCase{"float_beyond_range_with_long_integer", "[1e400, 18446744073709551616]"},
    NullBodyCase{"nested_128_deep", nested(128)},
    NullBodyCase{"nested_objects_128_deep", [] {
        // Opens 128 objects around the number 1, so the limit is also met by objects and not just
        // by arrays.
        std::string s;
        for (int i = 0; i < 128; ++i) s += "{\"a\":";
        s += "1";
        s += std::string(128, '}');
        return s;
    }()},
    NullBodyCase{"leading_zero", "01"},
    NullBodyCase{"single_quotes", "{'a':1}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The deepest nesting that still reads; one more level is the refused nested(128) row above.
TEST(JsonDocument, AcceptsNesting127Deep) {
    const auto doc = sdk::JsonDocument::parse(nested(127));
    EXPECT_FALSE(doc.is_null());
    EXPECT_TRUE(doc.to_json().is_array());
}

TEST(JsonDocument, ReadsBodiesBeyondTheKeptParsersSize) {
    // Over 16 MB: read by a parser of its own, with the same nesting limit.
    std::string body = "[\"" + std::string(17 * 1024 * 1024, 'x') + "\"," + nested(20) + "]";
    // The outer array adds a level, so nested(20) makes 21 here. The nested(127) body further down
    // makes 128 and is refused, although nested(127) alone is accepted.
    const auto doc = sdk::JsonDocument::parse(body);
    ASSERT_FALSE(doc.is_null());
    EXPECT_EQ(doc.to_json()[0].get_ref<const std::string&>().size(), 17u * 1024 * 1024);
    body = "[\"" + std::string(17 * 1024 * 1024, 'x') + "\"," + nested(127) + "]";
    EXPECT_TRUE(sdk::JsonDocument::parse(body).is_null());
}

// The big value is 2^64, one above the largest unsigned 64-bit integer, and neg is one below the
// smallest signed one. The max and min members sit exactly on those limits and must keep their
// integer kinds.
TEST(JsonDocument, ReadsIntegersBeyond64BitsAsFloats) {
    const auto doc = sdk::JsonDocument::parse(
        R"({"big":18446744073709551616,"neg":-9223372036854775809,"s":"18446744073709551616","max":18446744073709551615,"min":-9223372036854775808})");
    ASSERT_FALSE(doc.is_null());
    const auto json = doc.to_json();
    EXPECT_TRUE(json["big"].is_number_float());
    EXPECT_DOUBLE_EQ(json["big"].get<double>(), 18446744073709551616.0);
    EXPECT_TRUE(json["neg"].is_number_float());
    // A double cannot hold this value exactly. The literal rounds to -2^63 just as the parsed
    // number does, so the two compare equal.
    EXPECT_DOUBLE_EQ(json["neg"].get<double>(), -9223372036854775809.0);
    // A string that looks like one is left alone, and the integers that fit stay integers.
    EXPECT_EQ(json["s"], "18446744073709551616");
    EXPECT_TRUE(json["max"].is_number_unsigned());
    EXPECT_EQ(json["max"].get<std::uint64_t>(), 18446744073709551615ull);
    EXPECT_TRUE(json["min"].is_number_integer());
    EXPECT_EQ(json["min"].get<std::int64_t>(), INT64_MIN);
}

TEST(JsonDocument, RepeatedKeyKeepsLastValueAtFirstPosition) {
    const auto doc = sdk::JsonDocument::parse(R"({"a":1,"b":2,"a":{"x":[3]},"c":4})");
    EXPECT_EQ(doc.to_json().dump(), R"({"a":{"x":[3]},"b":2,"c":4})");
    EXPECT_EQ(sdk::element_to_json(doc.member("a")).dump(), R"({"x":[3]})");
    // Also for objects big enough to take the hashed check.
    std::string body = "{";
    // Writes k0 to k19 and then k3 again: 21 members in the text but 20 in the result, with the
    // last k3 value in fourth place.
    for (int i = 0; i < 20; ++i) body += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    body += "\"k3\":\"last\"}";
    const auto big = sdk::JsonDocument::parse(body).to_json();
    EXPECT_EQ(big.size(), 20u);
    EXPECT_EQ(big["k3"], "last");
    EXPECT_EQ(big.items().begin().key(), "k0");
    EXPECT_EQ(std::next(big.items().begin(), 3).key(), "k3");
}

TEST(JsonDocument, KeepsMemberOrderAndNumberKinds) {
    const auto doc = sdk::JsonDocument::parse(R"({"z":1,"a":-2,"m":1.0,"s":"\u00e9\n","t":true,"n":null,"l":[]})");
    const auto json = doc.to_json();
    // 1.0 must not be written as 1, because the integer and float kinds are told apart when a
    // record is read.
    EXPECT_EQ(json.dump(), "{\"z\":1,\"a\":-2,\"m\":1.0,\"s\":\"\u00e9\\n\",\"t\":true,\"n\":null,\"l\":[]}");
    EXPECT_TRUE(json["m"].is_number_float());
    EXPECT_FALSE(json["z"].is_number_float());
}

TEST(JsonDocument, MemberOfANonObjectIsNull) {
    EXPECT_TRUE(sdk::JsonDocument::parse("[1]").member("a").is_null());
    EXPECT_TRUE(sdk::JsonDocument::parse(R"({"b":1})").member("a").is_null());
    EXPECT_TRUE(sdk::JsonDocument().member("a").is_null());
}

TEST(JsonDocument, MovesWithItsTree) {
    auto doc = sdk::JsonDocument::parse(R"({"a":"text"})");
    // A simdjson element refers to storage held by its parser or document, so reading a member
    // after the move shows that the new owner still reaches that storage.
    sdk::JsonDocument moved = std::move(doc);
    EXPECT_EQ(std::string(moved.member("a").get_string().value()), "text");
    const auto copy = sdk::JsonDocument::from_json(moved.to_json());
    EXPECT_EQ(copy.to_json(), moved.to_json());
}

}  // namespace
