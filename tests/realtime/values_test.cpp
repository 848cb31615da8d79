// Pure parts of the realtime client: frames, the subscription book-keeping, back-off.
#include <gtest/gtest.h>

#include "realtime/pusher/frames.h"
#include "realtime/pusher/session.h"
#include "realtime/pusher/subscriptions.h"

using namespace std::chrono_literals;
using namespace realtime::pusher;
using realtime::Instant;

namespace {

// The pointers refer to string literals, so the cases can be copied into the generator without
// owning anything. An expected event of "" stands for a frame whose event is absent or not a
// string.
struct DataCase {
    const char* name;
    const char* frame;    // a received frame
    const char* event;    // expected event name
    const char* channel;  // expected channel, nullptr for none
    const char* data;     // expected data, compact JSON
};

class ReadFrame : public testing::TestWithParam<DataCase> {};

// The ASSERT ends the test when no frame came back, because the lines after it dereference the
// optional. Data is compared as dumped text, so member order counts too: {"b":1,"a":2} would not
// match the same object with a first.
TEST_P(ReadFrame, ReadsEventChannelAndData) {
    const auto& c = GetParam();
    const auto frame = read_frame(c.frame);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->event, c.event);
    EXPECT_EQ(frame->channel.has_value(), c.channel != nullptr);
    if (c.channel) { EXPECT_EQ(*frame->channel, c.channel); }
    EXPECT_EQ(frame->data.dump(), c.data);
}

// Data sent as a string is expected to be parsed once more: the text {"b":1,"a":2} becomes an
// object, "\"x\"" becomes the string x, and hello, which is not JSON, becomes null. Data that is
// already a number or object is kept as it is. A wrong type for event or channel costs just that
// field, not the frame. The lambda turns each case name into a test name, so names must be unique
// and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFrame,
    testing::Values(
        DataCase{"string_holding_object", R"({"event":"E","channel":"c","data":"{\"b\":1,\"a\":2}"})", "E", "c", R"({"b":1,"a":2})"},
        DataCase{"string_not_json", R"({"event":"E","data":"hello"})", "E", nullptr, "null"},
        DataCase{"string_holding_string", R"({"event":"E","data":"\"x\""})", "E", nullptr, R"("x")"},
        DataCase{"number", R"({"event":"E","data":5})", "E", nullptr, "5"},
        DataCase{"object", R"({"event":"E","data":{"k":[1]}})", "E", nullptr, R"({"k":[1]})"},
        DataCase{"missing", R"({"event":"E"})", "E", nullptr, "null"},
        DataCase{"event_not_string", R"({"event":7,"channel":"c"})", "", "c", "null"},
        DataCase{"channel_not_string", R"({"event":"E","channel":null})", "E", nullptr, "null"},
        DataCase{"not_object", R"([1])", "", nullptr, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

// No frame is the answer for text that does not parse. Valid JSON of the wrong shape, such as [1]
// in the table above, still gives a frame with empty fields.
TEST(ReadFrame, RefusesTextThatIsNotJson) {
    EXPECT_FALSE(read_frame("{").has_value());
    EXPECT_FALSE(read_frame("").has_value());
}

TEST(Frames, AreCompactWithMembersInProtocolOrder) {
    EXPECT_EQ(ping_frame(), R"({"event":"pusher:ping","data":{}})");
    EXPECT_EQ(pong_frame(), R"({"event":"pusher:pong","data":{}})");
    EXPECT_EQ(unsubscribe_frame("presence-projects.1"), R"({"event":"pusher:unsubscribe","data":{"channel":"presence-projects.1"}})");
    // The caller passes the event name without its client- prefix. Putting z before a in the data
    // shows that insertion order survives, since a JSON type that sorts its keys would write a
    // first.
    EXPECT_EQ(client_event_frame("presence-t", "doc-update", sdk::Json{{"z", 1}, {"a", "s"}}),
              R"({"event":"client-doc-update","channel":"presence-t","data":{"z":1,"a":"s"}})");
}

// The channel takes the first place before the reply is merged in. A channel in the reply then
// replaces the value but not the position, so "other" comes out first, followed by channel_data
// and auth in reply order. A reply that is not an object adds nothing.
TEST(SubscribeData, ChannelFirstThenTheReplyInItsOrder) {
    const auto reply = sdk::Json::parse(R"({"channel_data":"{}","auth":"k:s","channel":"other"})");
    EXPECT_EQ(subscribe_data("presence-x", reply).dump(), R"({"channel":"other","channel_data":"{}","auth":"k:s"})");
    EXPECT_EQ(subscribe_data("private-x", sdk::Json::array({1})).dump(), R"({"channel":"private-x"})");
    EXPECT_EQ(subscribe_data("deploys", std::nullopt).dump(), R"({"channel":"deploys"})");
}

// The match is on the start of the name and is case-sensitive: a capital P or a prefix later in
// the name does not count.
TEST(SubscribeData, OnlyPrivateAndPresenceChannelsAreSigned) {
    EXPECT_TRUE(needs_auth("private-users.1"));
    EXPECT_TRUE(needs_auth("presence-projects.1"));
    EXPECT_FALSE(needs_auth("deploys"));
    EXPECT_FALSE(needs_auth("Private-x"));
    EXPECT_FALSE(needs_auth("x-private-"));
}

// Members come from hash, not from ids, and are ordered by key, so a precedes b although both
// lists name b first. A null value still makes a member. A hash that is not an object, or no
// presence at all, gives an empty map.
TEST(Members, FromSubscriptionAreOrderedByUserId) {
    const auto data = sdk::Json::parse(R"({"presence":{"ids":["b","a"],"hash":{"b":{"n":2},"a":null},"count":2}})");
    const auto members = members_from_subscription(data);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members.begin()->first, "a");
    EXPECT_TRUE(members.begin()->second.is_null());
    EXPECT_EQ(members.at("b").dump(), R"({"n":2})");
    EXPECT_TRUE(members_from_subscription(sdk::Json::parse(R"({"presence":{"hash":[1]}})")).empty());
    EXPECT_TRUE(members_from_subscription(sdk::Json::object()).empty());
    EXPECT_TRUE(members_from_subscription(nullptr).empty());
}

// A string id is taken without quotes and other kinds are dumped, so 42 becomes "42". A user_id
// that is present but null gives the text "null", which differs from a missing key, where there is
// no id.
TEST(Members, UserIdOfAnyKind) {
    EXPECT_EQ(member_user_id(sdk::Json{{"user_id", "u1"}}), "u1");
    EXPECT_EQ(member_user_id(sdk::Json{{"user_id", 42}}), "42");
    EXPECT_EQ(member_user_id(sdk::Json{{"user_id", sdk::Json{{"a", true}}}}), R"({"a":true})");
    EXPECT_EQ(member_user_id(sdk::Json{{"user_id", nullptr}}), "null");
    EXPECT_EQ(member_user_id(sdk::Json{{"id", 1}}), std::nullopt);
    EXPECT_EQ(member_user_id(sdk::Json::array()), std::nullopt);
}

// The delay is 2^attempts seconds with a cap: attempt 4 gives 16, and attempt 5 would give 32 but
// stops at 30. The largest count is tested because a plain shift by it would be undefined.
TEST(ReconnectDelay, DoublesFromOneSecondUpTo30) {
    const std::vector<int> expected = {1, 2, 4, 8, 16, 30, 30, 30};
    for (std::uint32_t attempts = 0; attempts < expected.size(); ++attempts) {
        EXPECT_EQ(reconnect_delay(attempts), std::chrono::seconds(expected[attempts])) << attempts;
    }
    EXPECT_EQ(reconnect_delay(UINT32_MAX), 30s);
}

// begin returns true when there is nothing to wait for, and then sets no deadline. confirm returns
// true just for the name that empties the set, so unknown names, repeats and late confirmations
// give false and completion is reported once.
TEST(ResyncSet, CompletesOnTheLastConfirmationOnce) {
    const Instant now{};
    ResyncSet set;
    EXPECT_TRUE(set.begin({}, now));
    EXPECT_FALSE(set.deadline.has_value());

    EXPECT_FALSE(set.begin({"a", "b"}, now));
    EXPECT_EQ(set.deadline, now + 10s);
    EXPECT_FALSE(set.confirm("x"));
    EXPECT_FALSE(set.confirm("a"));
    EXPECT_FALSE(set.confirm("a"));
    EXPECT_TRUE(set.confirm("b"));
    EXPECT_FALSE(set.deadline.has_value());
    EXPECT_FALSE(set.confirm("b"));
}

// The first push sets the deadline from the current back-off of 2s. take hands out the names in
// sorted order, clears the deadline and doubles the back-off to 4s.
TEST(RetryQueue, BacksOffAndResetsAfterAnEmptyPass) {
    const Instant now{};
    RetryQueue queue;
    queue.push("b", now);
    queue.push("a", now + 1s);
    EXPECT_EQ(queue.deadline, now + 2s);  // a deadline already set is not moved
    EXPECT_EQ(queue.take(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(queue.deadline.has_value());
    EXPECT_TRUE(queue.channels.empty());
    EXPECT_EQ(queue.backoff, 4s);
    // Taking from an empty queue still doubles the back-off: from 4s the six calls give 8, 16, 32,
    // then 60 three times, as 64 is capped.
    for (int i = 0; i < 6; ++i) queue.take();
    EXPECT_EQ(queue.backoff, 60s);
    queue.push("a", now);
    EXPECT_EQ(queue.deadline, now + 60s);
    queue.finish_pass();
    EXPECT_EQ(queue.backoff, 60s);  // not empty
    queue.take();
    queue.finish_pass();
    EXPECT_EQ(queue.backoff, 2s);
}

}  // namespace

#include "realtime/connection.h"

namespace {

struct UrlCase {
    const char* name;
    const char* url;  // nullptr: none
    const char* origin;
    const char* expected;
};

class WsUrl : public testing::TestWithParam<UrlCase> {};

// A null pointer must become nullopt before the call, since no std::string can be built from it.
// An empty string stays a value, which the last table row relies on.
TEST_P(WsUrl, TurnsTheBaseIntoAWebSocketUrl) {
    const auto& c = GetParam();
    const auto url = c.url ? std::optional<std::string>(c.url) : std::nullopt;
    EXPECT_EQ(realtime::ws_url("app-key", url, c.origin), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WsUrl,
    testing::Values(
        UrlCase{"origin_https", nullptr, "https://vuro.example", "wss://vuro.example/app/app-key?protocol=7&client=vuro-desktop&version=1.0"},
        UrlCase{"origin_http", nullptr, "http://localhost:8000", "ws://localhost:8000/app/app-key?protocol=7&client=vuro-desktop&version=1.0"},
        UrlCase{"url_trailing_slashes", "https://ws.example///", "https://o", "wss://ws.example/app/app-key?protocol=7&client=vuro-desktop&version=1.0"},
        UrlCase{"url_already_wss", "wss://ws.example:6001/", "https://o", "wss://ws.example:6001/app/app-key?protocol=7&client=vuro-desktop&version=1.0"},
        UrlCase{"first_occurrence_only", "https://a/https://b", "", "wss://a/https://b/app/app-key?protocol=7&client=vuro-desktop&version=1.0"},
        UrlCase{"http_after_https", "https://a/http://b", "", "wss://a/ws://b/app/app-key?protocol=7&client=vuro-desktop&version=1.0"},
        UrlCase{"empty_url_is_a_url", "", "https://o", "/app/app-key?protocol=7&client=vuro-desktop&version=1.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The key goes into the path without percent-encoding, so its space and slash appear unchanged.
TEST(WsUrl, KeepsTheKeyAsReceived) {
    EXPECT_EQ(realtime::ws_url("a b/c", std::nullopt, "http://h"), "ws://h/app/a b/c?protocol=7&client=vuro-desktop&version=1.0");
}

// The delay is 2 * 2^i seconds with a cap: i = 4 gives 32, and i = 5 would give 64 but stops at
// 60.
TEST(LookupDelay, DoublesFromTwoSecondsUpTo60) {
    const std::vector<int> expected = {2, 4, 8, 16, 32, 60, 60, 60};
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(realtime::lookup_delay(i), std::chrono::seconds(expected[i])) << i;
    }
    EXPECT_EQ(realtime::lookup_delay(UINT32_MAX), 60s);
}

}  // namespace
