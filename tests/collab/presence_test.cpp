/*
 * Checks how a client's own awareness state is published and how the states of other clients are
 * taken in, aged, removed and read as cursors. The tests write remote updates byte by byte through
 * update_of, so an entry can carry any clock and any text, including text that is not JSON. Times
 * are passed in as plain nanosecond numbers, so limits can be tested to the nanosecond without
 * waiting. The local entry belongs to client 100 and must outlive remote updates and both kinds of
 * removal.
 */
#include <gtest/gtest.h>

#include "crdt/encoding.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/presence.h"

namespace {

using rich_text::collab::Presence;
using rich_text::collab::SharedDoc;
using sdk::Json;
namespace collab = rich_text::collab;
namespace base64 = rich_text::collab::base64;

constexpr int64_t second = 1'000'000'000;

// The key order matters: the tests compare the published state as exact text.
Json user(const char* id, const char* name) {
    return Json{{"id", id}, {"name", name}, {"color", "#112233"}};
}

// An awareness update of the given entries (client, clock, state text).
std::string update_of(const std::vector<std::tuple<uint64_t, uint32_t, std::string>>& entries) {
    // The layout is the number of entries, then client, clock and state text for each. The text
    // goes in as given, without a check.
    crdt::Encoder e;
    e.write_var_uint(entries.size());
    for (const auto& [client, clock, state] : entries) {
        e.write_var_uint(client);
        e.write_var_uint(clock);
        e.write_string(state);
    }
    return base64::encode(e.take());
}

// Presence is built on shared, so shared has to be declared first. The constructor already
// publishes a state, which is why the local entry can be read at once.
struct Fixture {
    SharedDoc shared = collab::new_doc(100);
    Presence presence{shared, user("me", "Me")};
    std::optional<std::string> local_state() const { return presence.awareness().local_state(); }
    uint32_t local_clock() const { return presence.awareness().entries().at(100).clock; }
};

TEST(Presence, PublishesCompactStateAndSkipsUnchangedCursors) {
    Fixture f;
    EXPECT_EQ(f.local_state(), R"({"user":{"id":"me","name":"Me","color":"#112233"},"cursor":null})");
    const uint32_t clock = f.local_clock();
    // The cursor is already null, so nothing is sent.
    EXPECT_FALSE(f.presence.set_cursor(std::nullopt));
    const Json cursor = Json::parse(R"({"anchor":{"tname":"default","assoc":-1},"head":{"tname":"default","assoc":-1}})");
    const auto sent = f.presence.set_cursor(cursor);
    ASSERT_TRUE(sent);
    // The same cursor with its keys in another order counts as unchanged, so the comparison is by
    // value. The clock has therefore moved once for three calls.
    EXPECT_FALSE(f.presence.set_cursor(Json::parse(R"({"head":{"assoc":-1,"tname":"default"},"anchor":{"tname":"default","assoc":-1}})")));
    EXPECT_EQ(f.local_clock(), clock + 1);
    EXPECT_EQ(*f.local_state(), R"({"user":{"id":"me","name":"Me","color":"#112233"},"cursor":)" + cursor.dump() + "}");

    // The update decodes back to the local entry alone.
    const auto decoded = crdt::Awareness::decode_update(*base64::decode(*sent));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ((*decoded)[0].client, 100u);
    EXPECT_EQ((*decoded)[0].state_json, *f.local_state());

    f.presence.remove_local_state();
    const auto removed = crdt::Awareness::decode_update(*base64::decode(*f.presence.encode_base64()));
    // A removed state is sent as the text null, which is how the awareness protocol tells others
    // that a client has gone.
    EXPECT_EQ((*removed)[0].state_json, "null");
}

TEST(Presence, AppliesRemoteEntriesButNeverTheLocalOne) {
    Fixture f;
    const auto local = *f.local_state();
    // The entry for client 100 has a far higher clock than the local one and is still ignored;
    // client 7's entry alone makes the call return true.
    EXPECT_TRUE(f.presence.apply_remote(update_of({{100, 50, R"({"user":{"id":"x"}})"}, {7, 1, R"({"user":{"id":"u7"}})"}}), 5));
    EXPECT_EQ(f.local_state(), local);
    EXPECT_EQ(f.presence.last_seen(), (std::map<uint64_t, int64_t>{{7, 5}}));
    EXPECT_FALSE(f.presence.apply_remote("Z!==", 6));
    // Announces two entries but ends after the first client id. A failed update must not refresh
    // the time last seen, hence the check for 5 below.
    EXPECT_FALSE(f.presence.apply_remote(base64::encode({0x02, 0x07}), 6));
    EXPECT_EQ(f.presence.last_seen().at(7), 5);
}

TEST(Presence, SilentClientsGoAfterThirtySeconds) {
    Fixture f;
    f.presence.apply_remote(update_of({{7, 1, "{}"}}), 10 * second);
    f.presence.apply_remote(update_of({{8, 1, "{}"}}), 10 * second + 1);
    f.presence.apply_remote(update_of({{9, 1, "{}"}}), 50 * second);  // later than the check: age 0
    EXPECT_FALSE(f.presence.remove_clients(40 * second));  // 7: exactly 30 s
    // Client 7 is now 30 s and 1 ns old and goes, while client 8 is exactly 30 s old and stays.
    EXPECT_TRUE(f.presence.remove_clients(40 * second + 1));
    // The entry itself remains with an empty state; only the time last seen is dropped.
    EXPECT_FALSE(f.presence.awareness().entries().at(7).state);
    EXPECT_TRUE(f.presence.awareness().entries().at(8).state);
    EXPECT_EQ(f.presence.last_seen().count(7), 0u);
    EXPECT_TRUE(f.presence.awareness().local_state());
}

TEST(Presence, RemoveUserForgetsOtherClientsOfThatUser) {
    Fixture f;
    // Only client 7 has a user object with the id "me". Client 9's text does not parse and client
    // 10's user is a string, so neither matches and both must be passed over without an error.
    f.presence.apply_remote(update_of({{7, 1, R"({"user":{"id":"me"}})"},
                                       {8, 1, R"({"user":{"id":"other"}})"},
                                       {9, 1, R"(not json)"},
                                       {10, 1, R"({"user":"me"})"}}),
                            0);
    EXPECT_TRUE(f.presence.remove_user("me"));
    EXPECT_TRUE(f.presence.awareness().local_state());
    EXPECT_FALSE(f.presence.awareness().entries().at(7).state);
    EXPECT_TRUE(f.presence.awareness().entries().at(8).state);
    EXPECT_TRUE(f.presence.awareness().entries().at(9).state);
    // Unlike removal for silence, this keeps the time last seen.
    EXPECT_EQ(f.presence.last_seen().count(7), 1u);
    // Client 7 has no state left and the local entry does not count, so there is nothing more to
    // remove.
    EXPECT_FALSE(f.presence.remove_user("me"));
}

TEST(Presence, RemoteCursorsReadNameColourAndCursor) {
    Fixture f;
    f.presence.apply_remote(update_of({{7, 1, R"({"user":{"name":"Ann","color":"#ff0000"},"cursor":{"head":1}})"},
                                       {8, 1, R"({"user":{"color":5},"cursor":null})"},
                                       {9, 1, R"(garbage)"},
                                       {10, 1, R"("just text")"}}),
                            0);
    const auto peers = f.presence.remote_cursors(100);
    // Client 9 is left out because its text is not JSON. Client 10's is valid JSON but no object,
    // so it stays, without a cursor.
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0].client, 7u);
    EXPECT_EQ(peers[0].name, "Ann");
    EXPECT_EQ(peers[0].color, "#ff0000");
    EXPECT_EQ(peers[0].cursor, Json::parse(R"({"head":1})"));
    EXPECT_EQ(peers[1].name, "");
    // A colour that is not a string falls back to this default.
    EXPECT_EQ(peers[1].color, "#79747e");
    EXPECT_FALSE(peers[1].cursor);
    EXPECT_EQ(peers[2].client, 10u);
    EXPECT_FALSE(peers[2].cursor);
}

// Cursor JSON of `levels` levels: arrays around one number.
std::string nested_cursor(std::size_t levels) { return std::string(levels - 1, '[') + "1" + std::string(levels - 1, ']'); }

TEST(Presence, ACursorNestedDeeperThanACursorGoesIsNoCursor) {
    struct Case {
        const char* name;
        std::string cursor;
        bool kept;
    };
    const Case cases[] = {
        {"relative positions", R"({"anchor":{"item":{"client":3,"clock":0},"assoc":0},"head":{"type":{"client":3,"clock":1},"tname":null}})", true},
        {"at the bound", nested_cursor(collab::max_cursor_levels), true},
        {"one level past it", nested_cursor(collab::max_cursor_levels + 1), false},
        // Deep enough to overflow the stack of any walk that follows it all the way down.
        {"hostile", nested_cursor(200'000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The update is accepted at each depth and the name is still read; only the cursor is
        // dropped when it is nested too deep.
        ASSERT_TRUE(f.presence.apply_remote(update_of({{7, 1, R"({"user":{"name":"Eve"},"cursor":)" + c.cursor + "}"}}), 0));
        const auto peers = f.presence.remote_cursors(100);
        ASSERT_EQ(peers.size(), 1u);
        EXPECT_EQ(peers[0].name, "Eve");
        ASSERT_EQ(peers[0].cursor.has_value(), c.kept);
        if (c.kept) {
            // Parsed only for the kept cases, so the test itself does not build the 200,000-level
            // value.
            EXPECT_EQ(*peers[0].cursor, Json::parse(c.cursor));
        }
    }
}

}  // namespace
