/*
 * Checks how JSON documents become typed records and how records are written back. Most tests
 * parse a body into a JsonDocument, decode it into a record type, and compare either the fields or
 * the exact decode text. Later groups cover single members taken from a body, string enums,
 * MapOrList, and request records that are built in code and written out. The last test covers the
 * shortened form of a decode text used in reports. An unreadable body parses as null, so it shows
 * up here as a type error about null.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/json_equal.h"
#include "sdk/record.h"
#include "test_records.h"

namespace {

using records_test::RunStatus;
using records_test::Sample;
using records_test::UserBrief;

// Turns a result into one comparable string, empty on success, so a single equality check covers
// both outcomes. It also expects the failure to be of the decode kind before its detail is read.
std::string decode_error(const sdk::Result<Sample>& result) {
    if (result) return "";
    EXPECT_TRUE(result.error().is_decode());
    return result.error().as_decode()->detail;
}

// One body with the text it must give. The name is used as the generated test's suffix, so it has
// to be unique in the table.
struct TextCase {
    const char* name;
    const char* body;
    const char* text;  // the decode text, or "" when the body decodes
};

class DecodeText : public testing::TestWithParam<TextCase> {};

TEST_P(DecodeText, GivesTheReaderText) {
    const auto& c = GetParam();
    const auto doc = sdk::JsonDocument::parse(std::string(c.body));
    // The body is decoded as Sample in each row, so rows about enums, lists or nested records go
    // through a member of that type.
    EXPECT_EQ(decode_error(sdk::decode<Sample>(doc)), c.text) << c.body;
}

// Members are read in response order and the first failure wins; missing fields are looked for
// only afterwards, so {"count":"1"} reports the bad count and not the missing id. A repeated key
// keeps its first place with its last value. An integer above the i64 range but within 64 unsigned
// bits is an "invalid value"; a larger one has already become a float and is an "invalid type". An
// array is read by position: optional and defaulted members at its end may be left off, and a bad
// element is reported before a wrong length.
INSTANTIATE_TEST_SUITE_P(Table, DecodeText, testing::Values(
    TextCase{"minimal", R"({"id":"a","count":1})", ""},
    TextCase{"unknown_keys_of_any_type", R"({"x":{"y":[1e5,{}]},"id":"a","Id":5,"count":1,"z":null})", ""},
    TextCase{"not_an_object", R"("text")", "invalid type: string \"text\", expected struct Sample"},
    TextCase{"null_body", "", "invalid type: null, expected struct Sample"},
    TextCase{"number_body", "5.5", "invalid type: floating point `5.5`, expected struct Sample"},
    TextCase{"boolean_body", "true", "invalid type: boolean `true`, expected struct Sample"},
    TextCase{"missing_first_required", R"({"count":1})", "missing field `id`"},
    TextCase{"missing_in_declaration_order", R"({})", "missing field `id`"},
    TextCase{"key_in_other_case_is_missing", R"({"ID":"a","count":1})", "missing field `id`"},
    TextCase{"type_error_before_missing", R"({"count":"1"})", "invalid type: string \"1\", expected i64"},
    TextCase{"first_failure_in_response_order", R"({"flag":1,"count":true,"id":"a"})",
             "invalid type: integer `1`, expected a boolean"},
    TextCase{"required_string_null", R"({"id":null,"count":1})", "invalid type: null, expected a string"},
    TextCase{"string_given_map", R"({"id":{},"count":1})", "invalid type: map, expected a string"},
    TextCase{"string_given_sequence", R"({"id":[],"count":1})", "invalid type: sequence, expected a string"},
    TextCase{"string_with_escapes", R"({"id":"a\"b\\c\nd\u0001","count":1,"flag":"x"})",
             "invalid type: string \"x\", expected a boolean"},
    TextCase{"integer_largest", R"({"id":"a","count":9223372036854775807})", ""},
    TextCase{"integer_smallest", R"({"id":"a","count":-9223372036854775808})", ""},
    TextCase{"integer_above_range", R"({"id":"a","count":9223372036854775808})",
             "invalid value: integer `9223372036854775808`, expected i64"},
    TextCase{"integer_above_64_bits", R"({"id":"a","count":18446744073709551616})",
             "invalid type: floating point `18446744073709551616.0`, expected i64"},
    TextCase{"integer_below_range", R"({"id":"a","count":-9223372036854775809})",
             "invalid type: floating point `-9223372036854775808.0`, expected i64"},
    TextCase{"integer_as_whole_float", R"({"id":"a","count":5.0})",
             "invalid type: floating point `5.0`, expected i64"},
    TextCase{"integer_with_exponent", R"({"id":"a","count":1e2})",
             "invalid type: floating point `100.0`, expected i64"},
    TextCase{"integer_as_string", R"({"id":"a","count":"5"})", "invalid type: string \"5\", expected i64"},
    TextCase{"integer_null", R"({"id":"a","count":null})", "invalid type: null, expected i64"},
    TextCase{"float_given_integer", R"({"id":"a","count":1,"ratio":3})", ""},
    TextCase{"float_given_string", R"({"id":"a","count":1,"ratio":"0.5"})",
             "invalid type: string \"0.5\", expected f64"},
    TextCase{"float_fraction_text", R"({"id":"a","count":1.25})", "invalid type: floating point `1.25`, expected i64"},
    TextCase{"boolean_given_string", R"({"id":"a","count":1,"flag":"true"})",
             "invalid type: string \"true\", expected a boolean"},
    TextCase{"boolean_given_zero", R"({"id":"a","count":1,"flag":0})", "invalid type: integer `0`, expected a boolean"},
    TextCase{"date_time_not_string", R"({"id":"a","count":1,"at":5})",
             "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
    TextCase{"date_time_trailing", R"({"id":"a","count":1,"at":"2024-01-02T03:04:05+03:00 x"})", "trailing input"},
    TextCase{"date_time_after_year_9999", R"({"id":"a","count":1,"at":"9999-12-31T23:00:00-02:00"})",
             "input is out of range"},
    TextCase{"date_time_bad", R"({"id":"a","count":1,"at":"2024-02-30T03:04:05Z"})",
             "no possible date and time matching input"},
    TextCase{"list_given_map", R"({"id":"a","count":1,"tags":{}})", "invalid type: map, expected a sequence"},
    TextCase{"list_element_fails", R"({"id":"a","count":1,"tags":["x",2]})", "invalid type: integer `2`, expected a string"},
    TextCase{"list_required_null", R"({"id":"a","count":1,"people":null})", "invalid type: null, expected a sequence"},
    TextCase{"nested_record_null_is_none", R"({"id":"a","count":1,"user":null})", ""},
    TextCase{"nested_record_wrong_type", R"({"id":"a","count":1,"user":"u"})",
             "invalid type: string \"u\", expected struct UserBrief"},
    TextCase{"nested_record_missing", R"({"id":"a","count":1,"user":{"id":"u"}})", "missing field `email`"},
    TextCase{"list_of_records_element_fails", R"({"id":"a","count":1,"people":[{"id":"u","email":"e","is_agent":false},[]]})",
             "invalid length 0, expected struct UserBrief with 8 elements"},
    TextCase{"enum_required_null_text", R"({"id":"a","count":1,"status":{"running":1}})",
             "invalid type: integer `1`, expected unit"},
    TextCase{"enum_empty_map", R"({"id":"a","count":1,"status":{}})",
             "invalid value: map, expected map with a single key"},
    TextCase{"enum_two_keys", R"({"id":"a","count":1,"status":{"running":null,"done":null}})",
             "invalid value: map, expected map with a single key"},
    TextCase{"enum_number", R"({"id":"a","count":1,"status":3})", "invalid type: integer `3`, expected string or map"},
    TextCase{"enum_list", R"({"id":"a","count":1,"status":["running"]})", "invalid type: sequence, expected string or map"},
    TextCase{"map_or_list_string", R"({"id":"a","count":1,"labels":"x"})",
             "data did not match any variant of untagged enum MapOrList"},
    TextCase{"map_or_list_bad_value", R"({"id":"a","count":1,"labels":{"a":1}})",
             "data did not match any variant of untagged enum MapOrList"},
    TextCase{"map_or_list_any_array", R"({"id":"a","count":1,"labels":[1,"x",null]})", ""},
    TextCase{"defaulted_present_must_read", R"({"id":"a","count":1,"position":null})", "invalid type: null, expected i64"},
    TextCase{"repeated_key_last_wins", R"({"id":null,"count":1,"id":"a"})", ""},
    TextCase{"repeated_key_last_fails", R"({"id":"a","count":1,"id":5})", "invalid type: integer `5`, expected a string"},
    TextCase{"repeated_key_keeps_first_position", R"({"flag":"bad","count":"bad","flag":true,"id":"a"})",
             "invalid type: string \"bad\", expected i64"},
    TextCase{"array_form_short", R"(["a"])", "invalid length 1, expected struct Sample with 12 elements"},
    TextCase{"array_form_required_only", R"(["a",1])", ""},
    TextCase{"array_form_too_long", R"(["a",1,null,null,null,null,null,null,null,null,7,[],"extra"])",
             "invalid length 13, expected fewer elements in array"},
    TextCase{"array_form_element_fails_before_length", R"(["a","x",null,null,null,null,null,null,null,null,7,[],1])",
             "invalid type: string \"x\", expected i64"}),
    [](const auto& info) { return std::string(info.param.name); });

// One body that mixes the forms a member can take, including a nested record given as an array and
// an enum given as a map with a null value.
TEST(Record, ReadsEveryKindOfMember) {
    const auto doc = sdk::JsonDocument::parse(std::string(R"({
        "id": "t1", "count": -3, "ratio": 2, "flag": false, "at": "2024-01-02T03:04:05+03:00",
        "extra": {"b": 1, "a": [true]}, "tags": [], "user": ["u", "e@x", null, "nick", null, true],
        "status": {"running": null}, "labels": {"b": "2", "a": "1"},
        "people": [{"id": "p", "email": "p@x", "is_agent": false, "color": "#fff"}]})"));
    const auto sample = sdk::decode<Sample>(doc);
    ASSERT_TRUE(sample) << sample.error().as_decode()->detail;
    EXPECT_EQ(sample->id, "t1");
    EXPECT_EQ(sample->count, -3);
    // The body sends the integer 2; a float member accepts it, while an integer member would
    // refuse 2.0.
    EXPECT_EQ(sample->ratio, 2.0);
    EXPECT_EQ(sample->flag, false);
    // 03:04:05 at +03:00 is 00:04:05 UTC on the same day.
    EXPECT_EQ(sample->at, sdk::Instant::from_utc(2024, 1, 2, 0, 4, 5));
    // A free JSON member keeps the order in which its keys were sent, unlike labels, which is
    // sorted.
    EXPECT_EQ(sample->extra.dump(), R"({"b":1,"a":[true]})");
    ASSERT_TRUE(sample->tags.has_value());  // an empty list is a value, not none
    EXPECT_TRUE(sample->tags->empty());
    ASSERT_TRUE(sample->user.has_value());
    // The user came as an array, so fields are matched by position: the fourth element is the
    // username, and the null before it is the display name.
    EXPECT_EQ(sample->user->username, "nick");
    EXPECT_EQ(sample->user->display_name, std::nullopt);
    EXPECT_TRUE(sample->user->is_agent);
    // The array stops after is_agent, its sixth element, so the two optional members behind it
    // read as none.
    EXPECT_EQ(sample->user->color, std::nullopt);
    ASSERT_TRUE(sample->status.has_value());
    EXPECT_TRUE(*sample->status == RunStatus::Running);
    ASSERT_TRUE(sample->labels.has_value());
    EXPECT_EQ(sample->labels->begin()->first, "a");  // byte order, whatever the response order
    EXPECT_EQ(sample->position, 7);                   // absent defaulted keeps its initializer
    ASSERT_EQ(sample->people.size(), 1u);
    EXPECT_EQ(sample->people[0].color, "#fff");
}

// Runs the same checks on three ways to leave a value out: an explicit null, an absent key, and an
// array that ends early.
TEST(Record, OptionalNullAndAbsentAreNone) {
    for (const char* body : {R"({"id":"a","count":1,"ratio":null,"at":null,"tags":null,"labels":null,"status":null})",
                             R"({"id":"a","count":1})", R"(["a",1,null,null,null])"}) {
        const auto sample = sdk::decode<Sample>(sdk::JsonDocument::parse(std::string(body)));
        ASSERT_TRUE(sample) << body;
        // Each optional is tested for presence and not for its value, so a ratio of 0 would count
        // as present and fail here.
        EXPECT_FALSE(sample->ratio || sample->at || sample->tags || sample->labels || sample->status) << body;
        EXPECT_TRUE(sample->extra.is_null()) << body;
    }
}

// An extra member set to null is accepted because its type is any JSON value. A defaulted member
// of another type, such as position, refuses null with a type error.
TEST(Record, DefaultedFreeValueKeepsWhatIsSent) {
    for (const char* value : {"null", "{\"k\":[1,2.5]}", "3", "true", "\"s\""}) {
        const auto body = std::string(R"({"id":"a","count":1,"extra":)") + value + "}";
        const auto sample = sdk::decode<Sample>(sdk::JsonDocument::parse(body));
        ASSERT_TRUE(sample) << body;
        // The dump can be compared with the input text only because these values are already
        // written in compact form, without spaces.
        EXPECT_EQ(sample->extra.dump(), value);
    }
}

// Thread holds a list of Thread, so the reader has to call itself. The body mixes both forms: the
// innermost reply is the array ["3"].
TEST(Record, ReadsRecordsThatNestThemselves) {
    const auto thread = sdk::decode<records_test::Thread>(
        sdk::JsonDocument::parse(std::string(R"({"id":"1","replies":[{"id":"2","replies":[["3"]]},{"id":"4"}]})")));
    ASSERT_TRUE(thread);
    ASSERT_EQ(thread->replies.size(), 2u);
    EXPECT_EQ(thread->replies[0].replies.at(0).id, "3");
    // Writing uses the object form whatever form was read, and a replies list that was absent is
    // written as an empty array.
    EXPECT_EQ(sdk::to_json(*thread).dump(),
              R"({"id":"1","replies":[{"id":"2","replies":[{"id":"3","replies":[]}]},{"id":"4","replies":[]}]})");
    const auto broken = sdk::decode<records_test::Thread>(
        sdk::JsonDocument::parse(std::string(R"({"id":"1","replies":[{"id":"2","replies":[{"id":3}]}]})")));
    ASSERT_FALSE(broken);
    // The text of a failure two levels down comes out as it is, with no path to the place where it
    // happened.
    EXPECT_EQ(broken.error().as_decode()->detail, "invalid type: integer `3`, expected a string");
}

// One array body for UserBrief with its expected decode text, empty when the array reads.
struct ArrayCase {
    const char* name;
    const char* body;
    const char* text;
};

class UserBriefArray : public testing::TestWithParam<ArrayCase> {};

TEST_P(UserBriefArray, ReadsByPosition) {
    const auto& c = GetParam();
    const auto result = sdk::decode<UserBrief>(sdk::JsonDocument::parse(std::string(c.body)));
    // Maps success to an empty string, so rows that read and rows that fail share one comparison.
    EXPECT_EQ(result ? std::string() : result.error().as_decode()->detail, c.text);
}

// The last required member, is_agent, is the sixth of eight. Six elements are therefore enough,
// five fail even though the missing tail is partly optional, and nine are too many. The short
// texts name the length received and the full count of eight, not the smallest length that would
// do.
INSTANTIATE_TEST_SUITE_P(Table, UserBriefArray, testing::Values(
    ArrayCase{"exact", R"(["u","e",null,null,null,true,null,null])", ""},
    ArrayCase{"trailing_optionals_left_off", R"(["u","e",null,null,null,false])", ""},
    ArrayCase{"nine_elements", R"(["u","e",null,null,null,true,null,null,1])",
              "invalid length 9, expected fewer elements in array"},
    ArrayCase{"only_first", R"(["u"])", "invalid length 1, expected struct UserBrief with 8 elements"},
    ArrayCase{"ends_before_is_agent", R"(["u","e",null,null,null])",
              "invalid length 5, expected struct UserBrief with 8 elements"},
    ArrayCase{"empty", "[]", "invalid length 0, expected struct UserBrief with 8 elements"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends the same values by position and by name, with the object's keys in reverse order, to show
// that neither the form nor the key order reaches the record.
TEST(Record, ArrayFormReadsLikeObjectForm) {
    const auto from_array = sdk::decode<UserBrief>(
        sdk::JsonDocument::parse(std::string(R"(["u","e","Dee","dee","http://a",true,"#f00","2024"])")));
    const auto from_object = sdk::decode<UserBrief>(sdk::JsonDocument::parse(std::string(
        R"({"last_seen_at":"2024","color":"#f00","is_agent":true,"avatar_url":"http://a","username":"dee","display_name":"Dee","email":"e","id":"u"})")));
    ASSERT_TRUE(from_array);
    ASSERT_TRUE(from_object);
    EXPECT_EQ(sdk::to_json(*from_array), sdk::to_json(*from_object));
    // The exact text also pins the order of members, which follows the record and not the
    // response.
    EXPECT_EQ(sdk::to_json(*from_array).dump(),
              R"({"id":"u","email":"e","display_name":"Dee","username":"dee","avatar_url":"http://a","is_agent":true,"color":"#f00","last_seen_at":"2024"})");
}

TEST(FromMember, AbsentMemberReadsAsNull) {
    const auto doc = sdk::JsonDocument::parse(std::string(R"({"user":{"id":"u","email":"e","is_agent":false},"list":[]})"));
    auto user = sdk::from_member<UserBrief>(doc, "user");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "u");
    // An empty list is a successful read; only its absence would fail.
    EXPECT_TRUE(sdk::from_member<std::vector<UserBrief>>(doc, "list"));
    // Plain values and free JSON values come out of members the same way.
    const auto raw = sdk::from_member<sdk::Json>(doc, "user");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->dump(), R"({"id":"u","email":"e","is_agent":false})");
    // For a free JSON value an absent member is a success holding null, while a record or a list
    // refuses the same null.
    EXPECT_TRUE(sdk::from_member<sdk::Json>(doc, "absent")->is_null());
    EXPECT_EQ(sdk::from_member<std::int64_t>(doc, "user").error().as_decode()->detail, "invalid type: map, expected i64");

    // One failing lookup. The list flag picks the type to read: a vector of UserBrief when true, a
    // single UserBrief when false.
    struct Case {
        const char* body;
        const char* key;
        bool list;
        const char* text;
    };
    // An absent key, a null member, a body that is an array and a body that is not JSON all give
    // the same text about null. Only a member that is present with the wrong type is named by its
    // own type.
    for (const Case& c : {
             Case{R"({"user":null})", "user", false, "invalid type: null, expected struct UserBrief"},
             Case{R"({"other":{}})", "user", false, "invalid type: null, expected struct UserBrief"},
             Case{R"({"other":{}})", "users", true, "invalid type: null, expected a sequence"},
             Case{R"([{"user":{}}])", "user", false, "invalid type: null, expected struct UserBrief"},
             Case{"", "users", true, "invalid type: null, expected a sequence"},
             Case{"not json", "user", false, "invalid type: null, expected struct UserBrief"},
             Case{R"({"users":{}})", "users", true, "invalid type: map, expected a sequence"},
         }) {
        const auto document = sdk::JsonDocument::parse(std::string(c.body));
        // error() is taken without testing the result first, so a row added here must be one that
        // fails.
        const auto error = c.list ? sdk::from_member<std::vector<UserBrief>>(document, c.key).error()
                                  : sdk::from_member<UserBrief>(document, c.key).error();
        ASSERT_TRUE(error.is_decode());
        EXPECT_EQ(error.as_decode()->detail, c.text) << c.body;
    }
}

// These functions also accept the result of a call in place of a document, so a failed call can be
// passed straight on. Its error must keep its kind: a refused connection must not turn into a
// decode failure.
TEST(FromMember, PassesTheCallsErrorOnUnchanged) {
    const sdk::Result<sdk::JsonDocument> failed(sdk::Error::connection("refused"));
    const auto result = sdk::from_member<UserBrief>(failed, "user");
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is_connection());
    EXPECT_EQ(result.error().as_connection()->detail, "refused");

    // The same form with a successful result goes on to read the whole body as the record.
    const auto whole = sdk::decode<UserBrief>(
        sdk::Result<sdk::JsonDocument>(sdk::JsonDocument::parse(std::string(R"({"id":"u","email":"e","is_agent":true})"))));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->is_agent);

    // discard drops the body without reading a record from it, so even an empty body counts as
    // success. An error in the result is still passed on.
    EXPECT_TRUE(sdk::discard(sdk::Result<sdk::JsonDocument>(sdk::JsonDocument::parse(std::string()))));
    EXPECT_FALSE(sdk::discard(sdk::Result<sdk::JsonDocument>(sdk::Error::decode("x"))));
}

// Enumerations

TEST(StringEnum, ReadsWireStringsAndKeepsUnknownOnes) {
    // A JSON text, the enum value it must read as, and the JSON it must be written back to.
    struct Case {
        const char* json;
        RunStatus::Value value;
        const char* written;
    };
    // A value may come as a string or as a map with one key and a null value, and is written back
    // as a string. Matching is case-sensitive, so "Running" is unknown. The map with x twice
    // passes because repeated keys merge before the single key is counted. The string "null" is an
    // ordinary value of this enum, unlike a JSON null.
    for (const Case& c : {
             Case{R"("running")", RunStatus::Running, "\"running\""},
             Case{R"({"done":null})", RunStatus::Done, "\"done\""},
             Case{R"("null")", RunStatus::Null, "\"null\""},
             Case{R"("Running")", RunStatus::Unrecognized, "\"Running\""},
             Case{R"("")", RunStatus::Unrecognized, "\"\""},
             Case{R"({"paused":null})", RunStatus::Unrecognized, "\"paused\""},
             Case{R"({"x":null,"x":null})", RunStatus::Unrecognized, "\"x\""},
         }) {
        const auto status = sdk::decode<RunStatus>(sdk::JsonDocument::parse(std::string(c.json)));
        ASSERT_TRUE(status) << c.json;
        EXPECT_EQ(status->value(), c.value) << c.json;
        // An unknown string goes back to the server as it came, never as "Unrecognized".
        EXPECT_EQ(sdk::to_json(*status).dump(), c.written) << c.json;
    }
    // A bare null names no value, so a required enum refuses it instead of reading it as
    // RunStatus::Null.
    const auto required_null = sdk::decode<RunStatus>(sdk::JsonDocument::parse(std::string("null")));
    ASSERT_FALSE(required_null);
    EXPECT_EQ(required_null.error().as_decode()->detail, "invalid type: null, expected string or map");
}

// A value set in code has no received string to write back, so the word itself is written. Compare
// a value made by from_wire, which keeps its string.
TEST(StringEnum, AnUnrecognizedValueSetInCodeIsWrittenAsTheWord) {
    const RunStatus set_here = RunStatus::Unrecognized;
    EXPECT_EQ(sdk::to_json(set_here).dump(), "\"Unrecognized\"");
    EXPECT_EQ(sdk::to_json(RunStatus::from_wire("")).dump(), "\"\"") << "an empty string read stays empty";
}

// Comparing with a plain enum value looks at the kind alone, so "paused" equals Unrecognized.
// Comparing two unknown values also looks at the kept strings, so "paused" and "stopped" differ
// though both are Unrecognized.
TEST(StringEnum, ComparesByValueAndKeptString) {
    const RunStatus a = RunStatus::from_wire("paused");
    EXPECT_TRUE(a.is_unrecognized());
    EXPECT_TRUE(a == RunStatus::Unrecognized);
    EXPECT_FALSE(a == RunStatus::from_wire("stopped"));
    EXPECT_TRUE(a == RunStatus::from_wire("paused"));
    // A default-constructed status is Queued, not Unrecognized, so an unset field can pass for a
    // real state.
    EXPECT_TRUE(RunStatus() == RunStatus::Queued);
    EXPECT_EQ(RunStatus(RunStatus::Done).wire(), "done");
}

// Reads a list of the enum in one go. "ALL" differs from "all" only in case, so it is unrecognized
// and has to be written back in capitals.
TEST(AbilityScope, ReadsAndWritesItsThreeScopes) {
    const auto scopes = sdk::decode<std::vector<sdk::AbilityScope>>(
        sdk::JsonDocument::parse(std::string(R"(["none","own","all","ALL"])")));
    ASSERT_TRUE(scopes);
    ASSERT_EQ(scopes->size(), 4u);
    EXPECT_TRUE((*scopes)[0] == sdk::AbilityScope::None);
    EXPECT_TRUE((*scopes)[1] == sdk::AbilityScope::Own);
    EXPECT_TRUE((*scopes)[2] == sdk::AbilityScope::All);
    EXPECT_TRUE((*scopes)[3] == sdk::AbilityScope::Unrecognized);
    EXPECT_EQ(sdk::to_json(*scopes).dump(), R"(["none","own","all","ALL"])");
}

// MapOrList

TEST(MapOrList, ReadsObjectsAndAnyArray) {
    struct Case {
        const char* json;
        const char* written;  // nullptr: fails with the MapOrList text
    };
    // An array of any content reads as an empty map and is therefore written as {}. Keys come out
    // in byte order, capitals first: A, B, a. A repeated key is settled before values are checked,
    // so {"a":5,"a":"ok"} reads although 5 alone would fail. Any failure, in the value or in one
    // of its members, gives the same single text.
    for (const Case& c : {
             Case{"{}", "{}"},
             Case{"[]", "{}"},
             Case{R"(["a",1])", "{}"},
             Case{R"({"B":"2","A":"1","a":"3"})", R"({"A":"1","B":"2","a":"3"})"},
             Case{R"({"a":"1","a":"2"})", R"({"a":"2"})"},
             Case{R"({"a":5,"a":"ok"})", R"({"a":"ok"})"},
             Case{R"({"a":1})", nullptr},
             Case{R"({"a":null})", nullptr},
             Case{R"("x")", nullptr},
             Case{"null", nullptr},
             Case{"3", nullptr},
         }) {
        const auto map = sdk::decode<sdk::MapOrList<std::string>>(sdk::JsonDocument::parse(std::string(c.json)));
        if (c.written) {
            ASSERT_TRUE(map) << c.json;
            EXPECT_EQ(sdk::to_json(*map).dump(), c.written) << c.json;
        } else {
            ASSERT_FALSE(map) << c.json;
            EXPECT_EQ(map.error().as_decode()->detail, "data did not match any variant of untagged enum MapOrList");
        }
    }
    // With free JSON values a null or a number is a valid entry; the string version above refuses
    // both.
    const auto values = sdk::decode<sdk::MapOrList<sdk::Json>>(sdk::JsonDocument::parse(std::string(R"({"n":1,"z":null})")));
    ASSERT_TRUE(values);
    EXPECT_EQ(sdk::to_json(*values).dump(), R"({"n":1,"z":null})");
    // The value type may itself be a list of records, here with one record in array form.
    const auto lists = sdk::decode<sdk::MapOrList<std::vector<UserBrief>>>(
        sdk::JsonDocument::parse(std::string(R"({"t2":[],"t1":[["u","e",null,null,null,false]]})")));
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->at("t1").at(0).id, "u");
}

// Request records

struct RoleSave {
    // A request record that covers each way a member can be declared, so that the writing rules
    // can be seen side by side.
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> color;
    std::optional<std::int64_t> position;
    // The initializer is what gets written when the caller sets nothing, because a required member
    // is not left out.
    sdk::AbilityScope edit_tasks = sdk::AbilityScope::Own;
    std::optional<RunStatus> status;
    std::vector<std::string> tags;
    std::optional<sdk::Instant> due;

    // The order of this list is the order of writing. An optional member without a value is left
    // out, an optional_or_null one is written as null, and a required one is written whatever it
    // holds, an empty tags list included.
    static constexpr auto json_record = sdk::record("RoleSave",
        sdk::required("name", &RoleSave::name),
        sdk::optional("description", &RoleSave::description),
        sdk::optional("color", &RoleSave::color),
        sdk::optional_or_null("position", &RoleSave::position),
        sdk::required("edit_tasks", &RoleSave::edit_tasks),
        sdk::optional("status", &RoleSave::status),
        sdk::required("tags", &RoleSave::tags),
        sdk::optional("due", &RoleSave::due));
};

// All members are optional, so a patch with nothing set is the empty object.
struct EmptyPatch {
    std::optional<std::string> title;
    std::optional<bool> archived;
    static constexpr auto json_record = sdk::record("EmptyPatch",
        sdk::optional("title", &EmptyPatch::title), sdk::optional("archived", &EmptyPatch::archived));
};

TEST(RequestRecord, WritesMembersInDeclarationOrder) {
    // Description, status and due are unset and vanish from the output, while position, also
    // unset, stays as null.
    RoleSave save{.name = "Editor", .color = "#00f", .edit_tasks = sdk::AbilityScope::All, .tags = {"a"}};
    EXPECT_EQ(sdk::to_json(save).dump(), R"({"name":"Editor","color":"#00f","position":null,"edit_tasks":"all","tags":["a"]})");

    // An empty string is a value and must be written; only an optional without a value is left
    // out.
    save.description = "";
    save.position = 3;
    save.status = RunStatus::from_wire("paused");
    save.due = sdk::Instant::from_utc(2024, 5, 1, 9, 30);
    EXPECT_EQ(sdk::to_json(save).dump(),
              R"({"name":"Editor","description":"","color":"#00f","position":3,"edit_tasks":"all","status":"paused","tags":["a"],"due":"2024-05-01T09:30:00Z"})");

    EXPECT_EQ(sdk::to_json(EmptyPatch{}).dump(), "{}");
    // The optional holds false, which must be written as false and not be mistaken for an unset
    // member.
    EXPECT_EQ(sdk::to_json(EmptyPatch{.archived = false}).dump(), R"({"archived":false})");
}

// Decodes straight from the written JSON value, without going through text.
TEST(RequestRecord, ReadBackGivesTheSameRecord) {
    // The instant is 1 s and 5 ns after the epoch, so the written form needs all nine fraction
    // digits to come back unchanged.
    const RoleSave save{.name = "n", .position = -1, .status = RunStatus::from_wire("x"), .tags = {"b", "a"},
                        .due = sdk::Instant::from_unix(1, 5)};
    const auto json = sdk::to_json(save);
    const auto back = sdk::decode<RoleSave>(json);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sdk::json_equal(sdk::to_json(*back), json));
    // Compares the instants themselves. The JSON comparison alone would miss digits lost in
    // writing, since both sides would have lost them alike.
    EXPECT_EQ(back->due, save.due);
}

// The reporter's form of a decode text

std::size_t utf8_chars(const std::string& text) {
    std::size_t n = 0;
    // Counts the bytes that start a character. Continuation bytes have the bits 10xxxxxx and are
    // skipped, so the two bytes d0 b6 count as one.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Wraps the text as a JSON string and parses it: a valid text gives a string document and not the
// null one.
bool valid_utf8(const std::string& text) {
    return !sdk::JsonDocument::parse(sdk::Json(text).dump()).is_null();
}

// The limit applies to the whole text, while the cut is made inside the quoted string, so the
// words before and after it survive.
TEST(DecodeTextForReport, CutsQuotedServerStringsTo80Characters) {
    const std::string long_value(200, 'x');
    const std::string text = "invalid type: string \"" + long_value + "\", expected i64";
    const std::string cut = sdk::decode_text_for_report(text);
    EXPECT_LE(utf8_chars(cut), 80);
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(cut.rfind("invalid type: string \"xxx", 0), 0u);
    // The marker stands inside the closing quote, and the expected type still follows it.
    EXPECT_TRUE(cut.ends_with("\u2026\", expected i64")) << cut;

    // Multi-byte characters are counted as characters and never split.
    const std::string cyrillic = "invalid type: string \"" + std::string(100, 'a') + "\xd0\xb6\xd0\xb6\xd0\xb6\", expected a boolean";
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "\xd0\xb6";
    const std::string wide_cut = sdk::decode_text_for_report("invalid value: string \"" + wide + "\", expected i64");
    EXPECT_TRUE(valid_utf8(wide_cut));
    // Here the result fills the limit exactly. The words before the string take 23 characters, the
    // end takes 15 and the marker one, which leaves 41 of the 100 two-byte characters.
    EXPECT_EQ(utf8_chars(wide_cut), 80);

    // Escapes are not split: a cut never leaves a lone backslash before the marker.
    std::string escaped = "invalid type: string \"";
    // Each pass adds two characters, a backslash and an n, so the string is 120 characters long.
    for (int i = 0; i < 60; ++i) escaped += "\\n";
    escaped += "\", expected i64";
    const std::string escaped_cut = sdk::decode_text_for_report(escaped);
    EXPECT_EQ(escaped_cut.find("\\\u2026"), std::string::npos) << escaped_cut;
    // An upper bound and not an exact count, because keeping an escape whole can leave the text a
    // character short.
    EXPECT_LE(utf8_chars(escaped_cut), 80);

    // Short texts and texts without a server string stay as they are.
    EXPECT_EQ(sdk::decode_text_for_report(cyrillic.substr(0, 30)), cyrillic.substr(0, 30));
    const std::string report = sdk::error_text_for_report(sdk::Error::decode(text));
    // The kind is put in front after the cut, so the report line can be longer than 80 characters
    // by that prefix.
    EXPECT_EQ(report, "decode: " + cut);
    EXPECT_EQ(sdk::error_text_for_report(sdk::Error::connection("refused")), "connection: refused");

    // The text is longer than 80 characters but quotes no string from the server, so it must come
    // back whole.
    const std::string long_name = "invalid length 3, expected struct ProjectEnvironmentGetResultRequestWithAVeryLongName with 12 elements";
    EXPECT_EQ(sdk::decode_text_for_report(long_name), long_name);
}

}  // namespace
