/*
 * Checks the equality that sdk::json_equal gives to JSON values. Key order in objects and the
 * signedness of an integer do not count, while array order and the difference between integer and
 * float do. Each row is compared in both directions.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/json_equal.h"

namespace {

struct EqualCase {
    const char* name;
    sdk::Json a;
    sdk::Json b;
    bool equal;
};

class JsonEqual : public testing::TestWithParam<EqualCase> {};

TEST_P(JsonEqual, ComparesAsTheApiMeans) {
    const auto& c = GetParam();
    EXPECT_EQ(sdk::json_equal(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();
    // Swapping the sides catches a comparison that walks only the left value's keys: {"a":1}
    // against {"a":1,"b":null} would then pass one way and fail the other.
    EXPECT_EQ(sdk::json_equal(c.b, c.a), c.equal) << "reversed";
}

sdk::Json parse(const char* text) { return sdk::Json::parse(text); }

// The -1 row pairs it with 18446744073709551615, which has the same 64 bits, so a plain cast
// between signed and unsigned would wrongly call them equal.
INSTANTIATE_TEST_SUITE_P(Table, JsonEqual, testing::Values(
    EqualCase{"integer_and_float_differ", parse("1"), parse("1.0"), false},
    EqualCase{"floats", parse("1.5"), parse("1.5"), true},
    EqualCase{"signed_and_unsigned_same_value", sdk::Json(std::int64_t{5}), sdk::Json(std::uint64_t{5}), true},
    EqualCase{"negative_and_unsigned", sdk::Json(std::int64_t{-1}), sdk::Json(std::uint64_t{18446744073709551615u}), false},
    EqualCase{"object_key_order_ignored", parse(R"({"a":1,"b":[1,{"x":null,"y":2}]})"),
              parse(R"({"b":[1,{"y":2,"x":null}],"a":1})"), true},
    EqualCase{"nested_integer_vs_float", parse(R"({"a":[1]})"), parse(R"({"a":[1.0]})"), false},
    EqualCase{"array_order_matters", parse("[1,2]"), parse("[2,1]"), false},
    EqualCase{"missing_key", parse(R"({"a":1})"), parse(R"({"a":1,"b":null})"), false},
    EqualCase{"different_key", parse(R"({"a":1})"), parse(R"({"b":1})"), false},
    EqualCase{"null_and_false", parse("null"), parse("false"), false},
    EqualCase{"zero_and_false", parse("0"), parse("false"), false},
    EqualCase{"strings", parse(R"("a")"), parse(R"("a")"), true},
    EqualCase{"string_and_number", parse(R"("1")"), parse("1"), false},
    EqualCase{"empty_containers_differ", parse("[]"), parse("{}"), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
