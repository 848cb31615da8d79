/*
 * Checks the three kinds of SDK error (API answer, failed connection, failed decoding) through the
 * texts and fields they expose. An API error is built from a status and a JSON body; the message
 * and the per-field errors are drawn from that body when their shapes fit, and replaced by a
 * built-in sentence or an empty map when they do not. Connection and decode errors carry just a
 * detail string, so their status and user message are empty optionals. The tables feed in odd body
 * shapes, and the later tests fix the order in which texts are chosen and printed.
 */
#include <gtest/gtest.h>

#include "sdk/error.h"

namespace {

using sdk::Error;
using sdk::Json;

struct TextCase {
    const char* name;
    std::uint16_t status;
    const char* body;      // JSON text of the answer's body value
    const char* expected;  // the error's text form
};

class ApiErrorText : public testing::TestWithParam<TextCase> {};

TEST_P(ApiErrorText, WritesStatusReasonAndMessage) {
    const auto& c = GetParam();
    const Error error = Error::api(c.status, Json::parse(c.body));
    EXPECT_EQ(error.to_string(), c.expected);
    EXPECT_EQ(error.status(), c.status);
}

// The message comes from the body when the body is an object whose "message" is a string. A
// number, a missing member, a null body or an array falls back to the built-in sentence, which
// repeats the status text. An empty string still counts as a message, so 409 gives "409 Conflict:
// " with its trailing space.
INSTANTIATE_TEST_SUITE_P(
    Table, ApiErrorText,
    testing::Values(
        TextCase{"message_member", 422, R"({"message":"Title is taken"})",
                 "422 Unprocessable Entity: Title is taken"},
        TextCase{"null_body", 404, "null",
                 "404 Not Found: The server answered with status 404 Not Found."},
        TextCase{"service_unavailable", 503, "null",
                 "503 Service Unavailable: The server answered with status 503 Service "
                 "Unavailable."},
        TextCase{"unknown_status", 599, "{}",
                 "599 <unknown status code>: The server answered with status 599 <unknown "
                 "status code>."},
        TextCase{"number_message", 400, R"({"message":12})",
                 "400 Bad Request: The server answered with status 400 Bad Request."},
        TextCase{"empty_message_kept", 409, R"({"message":""})", "409 Conflict: "},
        TextCase{"array_body", 500, R"(["message"])",
                 "500 Internal Server Error: The server answered with status 500 Internal "
                 "Server Error."},
        TextCase{"status_zero", 0, "null",
                 "0 <unknown status code>: The server answered with status 0 <unknown status "
                 "code>."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorText, ConnectionAndDecodeCarryTheirDetail) {
    EXPECT_EQ(Error::connection("Connection refused").to_string(),
              "connection: Connection refused");
    EXPECT_EQ(Error::decode("missing field `id` at line 1 column 2").to_string(),
              "decode: missing field `id` at line 1 column 2");
    // With no HTTP answer behind them, these kinds report an empty optional instead of a number
    // such as 0, which an API error can hold, as the status_zero row shows.
    EXPECT_FALSE(Error::connection("x").status().has_value());
    EXPECT_FALSE(Error::decode("x").status().has_value());
}

// A code without a registered phrase yields a fixed placeholder, so the lookup has an answer for
// 299 and for 65535, the largest 16-bit value.
TEST(ReasonPhrase, FollowsTheStatusRegistry) {
    EXPECT_EQ(sdk::reason_phrase(200), "OK");
    EXPECT_EQ(sdk::reason_phrase(203), "Non-Authoritative Information");
    EXPECT_EQ(sdk::reason_phrase(429), "Too Many Requests");
    EXPECT_EQ(sdk::reason_phrase(504), "Gateway Timeout");
    EXPECT_EQ(sdk::reason_phrase(511), "Network Authentication Required");
    EXPECT_EQ(sdk::reason_phrase(299), "<unknown status code>");
    EXPECT_EQ(sdk::reason_phrase(65535), "<unknown status code>");
    EXPECT_EQ(sdk::status_text(404), "404 Not Found");
}

struct ErrorsCase {
    const char* name;
    const char* body;
    // A sorted map, so the expected entries compare equal whatever order the body lists them in;
    // the first row has title before color in its JSON.
    std::map<std::string, std::vector<std::string>> errors;
};

class ApiErrorsMember : public testing::TestWithParam<ErrorsCase> {};

TEST_P(ApiErrorsMember, IsReadOnlyWhenEveryEntryIsAListOfStrings) {
    const auto& c = GetParam();
    const Error error = Error::api(422, Json::parse(c.body));
    // ASSERT ends the test here if the kind is wrong, before the lines below dereference as_api().
    ASSERT_TRUE(error.is_api());
    EXPECT_EQ(error.as_api()->errors, c.errors);
    EXPECT_EQ(error.as_api()->body, Json::parse(c.body)) << "the body is kept whole";
}

// The member is taken whole or not at all: "color":"red" beside a valid title list leaves the map
// empty, and so does a single number among the strings. An empty list is valid and keeps its
// entry. Unfit shapes raise no error, and the untouched body still holds the original data.
INSTANTIATE_TEST_SUITE_P(
    Table, ApiErrorsMember,
    testing::Values(
        ErrorsCase{"two_entries", R"({"errors":{"title":["is taken"],"color":[]}})",
                   {{"color", {}}, {"title", {"is taken"}}}},
        ErrorsCase{"missing", R"({"message":"x"})", {}},
        ErrorsCase{"null", R"({"errors":null})", {}},
        ErrorsCase{"array_instead_of_object", R"({"errors":["title"]})", {}},
        ErrorsCase{"one_entry_not_a_list", R"({"errors":{"title":["a"],"color":"red"}})", {}},
        ErrorsCase{"one_element_not_a_string", R"({"errors":{"title":["a",1]}})", {}},
        ErrorsCase{"body_not_an_object", R"("errors")", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is looked up in steps: the first message of the first entry that has one, then the
// error's own message, which may itself be the built-in sentence.
TEST(UserMessage, FirstMessageOfTheFirstNonEmptyEntryByName) {
    // "color" sorts before "title" but has no message: "title" gives the text.
    const Error error = Error::api(
        422, Json::parse(R"({"message":"Invalid","errors":{"title":["is taken","too long"],
                             "color":[]}})"));
    EXPECT_EQ(error.user_message(), "is taken");
    EXPECT_EQ(error.as_api()->message, "Invalid");

    const Error by_name = Error::api(
        422, Json::parse(R"({"message":"Invalid","errors":{"zeta":["z"],"alpha":["a"]}})"));
    EXPECT_EQ(by_name.user_message(), "a") << "entries are visited in ascending order of name";

    // An entry exists but holds no text, so the choice moves on to the message rather than giving
    // an empty string.
    const Error only_empty =
        Error::api(422, Json::parse(R"({"message":"Invalid","errors":{"title":[]}})"));
    EXPECT_EQ(only_empty.user_message(), "Invalid");

    const Error built_in = Error::api(404, Json());
    EXPECT_EQ(built_in.user_message(), "The server answered with status 404 Not Found.");

    // Neither kind offers a text for users; callers must handle the empty optional.
    EXPECT_FALSE(Error::connection("refused").user_message().has_value());
    EXPECT_FALSE(Error::decode("bad").user_message().has_value());
}

// Strings are printed quoted, with quotes and newlines escaped, so one error stays on one line. In
// the API form the errors are sorted by name, "a" before "title", whereas the body is compact JSON
// in its original order.
TEST(DebugForm, NamesTheKindAndItsFields) {
    EXPECT_EQ(Error::connection("refused \"now\"").debug_string(),
              R"(Connection("refused \"now\""))");
    EXPECT_EQ(Error::decode("line\n2").debug_string(), R"(Decode("line\n2"))");
    const Error api = Error::api(
        422, Json::parse(R"({"message":"Invalid","errors":{"title":["is taken"],"a":[]}})"));
    EXPECT_EQ(api.debug_string(),
              R"(Api { status: 422, message: "Invalid", errors: {"a": [], "title": ["is taken"]}, )"
              R"(body: {"message":"Invalid","errors":{"title":["is taken"],"a":[]}} })");
}

// The byte 0xff never occurs in valid UTF-8, and a strict JSON writer throws on it. Printing an
// error must not raise a second one, so the debug form has to tolerate such bytes; its exact text
// is left open here. The plain text form passes the byte through unchanged.
TEST(DebugForm, InvalidUtf8InTheBodyDoesNotThrow) {
    Json body = Json::object();
    body["message"] = std::string("bad \xff byte");
    const Error error = Error::api(500, body);
    EXPECT_NO_THROW((void)error.debug_string());
    EXPECT_EQ(error.to_string(), "500 Internal Server Error: bad \xff byte");
}

}  // namespace
